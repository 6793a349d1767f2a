/*
 * Finds panels through libusb and exposes their two endpoints as Windows-style handles. The panel
 * id list, gathered from the environment and the settings, decides which devices count; scans
 * match it against the bus and name each device by its node path. Opening a pipe turns that path
 * into a claim on the interface, kept in one map so that both pipes of a device share it. Reads
 * and writes go from the pipe object to the claim, which runs the libusb transfer and turns
 * failures into last-error codes. The claim map has its own mutex, and each claim holds one lock
 * per direction.
 */
#include "UsbBus.h"
#include "HandleTable.h"
#include "LastError.h"
#include "../vcl/Registry.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

namespace {

// Made at first use; tried again while the machine shows no bus.
libusb_context* Context() {
    // The lock keeps two threads from both finding a null context and initialising libusb twice.
    // The context stays for the life of the process, because devices and open handles depend on
    // it.
    static std::mutex mutex;
    static libusb_context* context = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (context == nullptr && libusb_init(&context) != 0)
        context = nullptr;
    return context;
}

// Exactly four digits are asked for, so the number always fits 16 bits. The digit test comes first
// because strtoul alone would also take a sign, leading blanks or a 0x prefix. On false, value is
// left as it was.
bool ParseHex4(const std::string& text, uint16_t& value) {
    if (text.size() != 4 || !std::all_of(text.begin(), text.end(), ::isxdigit))
        return false;
    value = static_cast<uint16_t>(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    // When the text is all blanks, b is npos and the subtraction must not be reached. For "
    // 1A2B:3C4D " b is 1 and e is 9, which gives 9 characters.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The zero padding matters: paths are compared as strings and used as keys of the claim map, so
// "/dev/bus/usb/1/4" would not match bus 1, address 4.
std::string NodeOf(uint8_t bus, uint8_t address) {
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", bus, address);
    return node;
}

// The two pipes of an interface: its first endpoint OUT, its second IN, each bulk
// or interrupt.
struct PipeLayout {
    int interface = 0;
    uint8_t out = 0, in = 0;
    bool outInterrupt = false, inInterrupt = false;
    // The size of one IN packet in bytes; UsbClaim::Read rounds its transfers up to a multiple of
    // it, so it must not be 0.
    uint16_t inPacket = 64;
};

// Returns "" when the endpoints fit, else the reason in words. Only the first interface in its
// first alternate setting is looked at, and of its endpoints only the first two. On a problem the
// endpoint fields of layout keep their defaults.
std::string LayoutOf(libusb_device* device, PipeLayout& layout) {
    libusb_config_descriptor* config = nullptr;
    // A device that is not configured has no active configuration, so its first one is read
    // instead.
    if (libusb_get_active_config_descriptor(device, &config) != 0 &&
        libusb_get_config_descriptor(device, 0, &config) != 0)
        return "no configuration";
    // The reason is collected rather than returned at once, so that every path from here reaches
    // the call that frees the descriptor.
    std::string problem;
    if (config->bNumInterfaces == 0 || config->interface[0].num_altsetting == 0) {
        problem = "no interface";
    } else {
        const libusb_interface_descriptor& i = config->interface[0].altsetting[0];
        layout.interface = i.bInterfaceNumber;
        auto transferable = [](const libusb_endpoint_descriptor& e) {
            const int type = e.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
            return type == LIBUSB_TRANSFER_TYPE_BULK || type == LIBUSB_TRANSFER_TYPE_INTERRUPT;
        };
        if (i.bNumEndpoints < 2) {
            problem = "fewer than two endpoints";
        } else if ((i.endpoint[0].bEndpointAddress & LIBUSB_ENDPOINT_IN) != 0 ||
                   !transferable(i.endpoint[0])) {
            problem = "first endpoint is not a bulk or interrupt OUT endpoint";
        } else if ((i.endpoint[1].bEndpointAddress & LIBUSB_ENDPOINT_IN) == 0 ||
                   !transferable(i.endpoint[1])) {
            problem = "second endpoint is not a bulk or interrupt IN endpoint";
        } else {
            layout.out = i.endpoint[0].bEndpointAddress;
            layout.in = i.endpoint[1].bEndpointAddress;
            layout.outInterrupt = (i.endpoint[0].bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) ==
                                  LIBUSB_TRANSFER_TYPE_INTERRUPT;
            layout.inInterrupt = (i.endpoint[1].bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) ==
                                 LIBUSB_TRANSFER_TYPE_INTERRUPT;
            // The low 11 bits hold the packet size, the bits above them other transfer details. A
            // value of 0x0200 gives 512; a value of 0 is raised to 8, which keeps the division in
            // UsbClaim::Read valid.
            layout.inPacket = std::max<uint16_t>(i.endpoint[1].wMaxPacketSize & 0x7FF, 8);
        }
    }
    libusb_free_config_descriptor(config);
    return problem;
}

// The device class settles it without reading a configuration. Otherwise the interfaces are
// searched in all their alternate settings, and an unreadable configuration counts as not vendor
// specific.
bool VendorSpecific(libusb_device* device, const libusb_device_descriptor& d) {
    if (d.bDeviceClass == LIBUSB_CLASS_VENDOR_SPEC)
        return true;
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0 &&
        libusb_get_config_descriptor(device, 0, &config) != 0)
        return false;
    bool found = false;
    for (int i = 0; i < config->bNumInterfaces && !found; ++i)
        for (int a = 0; a < config->interface[i].num_altsetting; ++a)
            found = found ||
                    config->interface[i].altsetting[a].bInterfaceClass == LIBUSB_CLASS_VENDOR_SPEC;
    libusb_free_config_descriptor(config);
    return found;
}

// The product name the kernel read from the device, from sysfs.
std::string ProductName(libusb_device* device) {
    // libusb documents seven as the deepest port chain, so eight entries are enough. The result is
    // 0 for a root hub and negative on an error, and both give an empty name.
    uint8_t ports[8];
    const int n = libusb_get_port_numbers(device, ports, sizeof ports);
    if (n <= 0)
        return std::string();
    // Builds the sysfs folder name from the bus and the port chain: bus 1 with ports 2 and 3 gives
    // "1-2.3". Reading it there needs no opened device, so the name is available even without
    // permission to open the node.
    std::string name = std::to_string(libusb_get_bus_number(device)) + "-";
    for (int i = 0; i < n; ++i)
        name += (i > 0 ? "." : "") + std::to_string(ports[i]);
    std::ifstream in("/sys/bus/usb/devices/" + name + "/product");
    std::string product;
    std::getline(in, product);
    // Shown in a message: printable ASCII only.
    product.erase(std::remove_if(product.begin(), product.end(),
                                 [](unsigned char c) { return c < 0x20 || c > 0x7E; }),
                  product.end());
    // A file that could not be opened has left product empty, and that is returned as it is. Long
    // names are cut to 64 characters.
    return product.substr(0, 64);
}

// Calls f(device, descriptor) for every device on the bus until it returns true.
template <class F> void ForEachDevice(F f) {
    libusb_context* context = Context();
    if (context == nullptr)
        return;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor d{};
        // A device whose descriptor cannot be read is passed over and f never sees it.
        if (libusb_get_device_descriptor(list[i], &d) == 0 && f(list[i], d))
            break;
    }
    // A negative count is an error and leaves no list to free. The 1 also drops the list's
    // reference on each device, so f must take its own reference on a device it wants to keep.
    if (count >= 0)
        libusb_free_device_list(list, 1);
}

// libusb_ref_device'd device at the node, or null.
libusb_device* DeviceAt(const std::string& node) {
    libusb_device* found = nullptr;
    ForEachDevice([&](libusb_device* device, const libusb_device_descriptor&) {
        if (NodeOf(libusb_get_bus_number(device), libusb_get_device_address(device)) != node)
            return false;
        found = libusb_ref_device(device);
        return true;
    });
    return found;
}

// Codes without a close Windows counterpart all become ERROR_PATH_NOT_FOUND.
DWORD ErrorOf(int libusbError) {
    switch (libusbError) {
    case LIBUSB_ERROR_ACCESS:
        return ERROR_ACCESS_DENIED;
    case LIBUSB_ERROR_BUSY:
        return ERROR_BUSY;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
        return ERROR_FILE_NOT_FOUND;
    case LIBUSB_ERROR_NO_MEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_PATH_NOT_FOUND;
    }
}

// The claimed interface of one device, shared by its open pipes in this process.
class UsbClaim {
public:
    // Takes over a handle that is already open and whose interface is already claimed; the
    // destructor gives both back.
    UsbClaim(libusb_device_handle* handle, const PipeLayout& layout, std::string node)
        : handle_(handle), layout_(layout), node_(std::move(node)) {}
    // The release must come before the close, as it needs the open handle. With automatic
    // detaching switched on in Claim, it also lets the kernel driver bind again.
    ~UsbClaim() {
        libusb_release_interface(handle_, layout_.interface);
        libusb_close(handle_);
    }
    UsbClaim(const UsbClaim&) = delete;
    UsbClaim& operator=(const UsbClaim&) = delete;

    const std::string& Node() const { return node_; }
    // Once true it stays true for this claim. Claim then makes a new one for the node instead of
    // sharing this one.
    bool Gone() const { return gone_.load(); }

    // Whole packets are asked for, so a device never overflows the transfer; what
    // the caller did not ask for is kept for the next read.
    BOOL Read(uint8_t* buffer, DWORD count, DWORD* read, DWORD timeout) {
        // The lock is held through the whole transfer, so concurrent readers take turns and rest_
        // stays in order. Writers use the other mutex and are not held up by a waiting read.
        std::lock_guard<std::mutex> lock(readMutex_);
        // Kept bytes are handed out first, without touching the device and even after it has gone.
        // A call served from them may therefore return fewer bytes than asked for.
        if (rest_.empty()) {
            if (gone_)
                return Fail(ERROR_DEVICE_NOT_CONNECTED);
            const size_t packet = layout_.inPacket;
            // Rounds count up to whole packets: with 64-byte packets, 10 becomes 73 / 64 * 64 = 64
            // and 65 becomes 128. A read of 10 that receives 64 bytes returns 10 and keeps 54.
            std::vector<uint8_t> data((count + packet - 1) / packet * packet);
            int got = 0;
            const int r = Transfer(layout_.in, layout_.inInterrupt, data.data(),
                                   static_cast<int>(data.size()), &got, timeout);
            // What arrived is used even when the transfer ended with an error such as a time-out;
            // the error code matters only when nothing came.
            rest_.assign(data.begin(), data.begin() + std::max(got, 0));
            if (rest_.empty())
                return Failed(r, ERROR_READ_FAULT);
        }
        const DWORD n = std::min<DWORD>(count, static_cast<DWORD>(rest_.size()));
        std::memcpy(buffer, rest_.data(), n);
        rest_.erase(rest_.begin(), rest_.begin() + n);
        *read = n;
        return TRUE;
    }

    // Makes one transfer and succeeds as soon as any byte was sent, so the caller must compare
    // written with count.
    BOOL Write(const uint8_t* buffer, DWORD count, DWORD* written, DWORD timeout) {
        std::lock_guard<std::mutex> lock(writeMutex_);
        if (gone_)
            return Fail(ERROR_DEVICE_NOT_CONNECTED);
        int sent = 0;
        // libusb takes a non-const buffer for both directions; an OUT transfer only reads from it,
        // which makes the cast harmless.
        const int r = Transfer(layout_.out, layout_.outInterrupt, const_cast<uint8_t*>(buffer),
                               static_cast<int>(count), &sent, timeout);
        *written = static_cast<DWORD>(std::max(sent, 0));
        return *written > 0 ? TRUE : Failed(r, ERROR_WRITE_FAULT);
    }

private:
    static BOOL Fail(DWORD code) {
        SetLastError(code);
        return FALSE;
    }

    // Nothing moved: why.
    BOOL Failed(int r, DWORD fault) {
        if (r == LIBUSB_ERROR_TIMEOUT)
            return Fail(ERROR_SEM_TIMEOUT);
        if (r == LIBUSB_ERROR_NO_DEVICE || r == LIBUSB_ERROR_NOT_FOUND) {
            // Remembered for both pipes, so later transfers fail at once and UsbDevicePathPresent
            // reports the device as absent.
            gone_ = true;
            return Fail(ERROR_DEVICE_NOT_CONNECTED);
        }
        // A stalled endpoint refuses further transfers until its halt is cleared. This call still
        // fails, but the next one can go through.
        if (r == LIBUSB_ERROR_PIPE)
            libusb_clear_halt(handle_, fault == ERROR_READ_FAULT ? layout_.in : layout_.out);
        return Fail(fault);
    }

    // Both libusb calls take the same arguments; the endpoint's type decides which one fits. The
    // count in moved can be above 0 even when the result is an error, so callers look at it first.
    int Transfer(uint8_t endpoint, bool interrupt, uint8_t* data, int length, int* moved,
                 DWORD timeout) {
        // libusb waits for ever on 0; a 0 time-out takes only what is there at once.
        const unsigned ms = timeout == INFINITE ? 0u : std::max<DWORD>(timeout, 1);
        return interrupt ? libusb_interrupt_transfer(handle_, endpoint, data, length, moved, ms)
                         : libusb_bulk_transfer(handle_, endpoint, data, length, moved, ms);
    }

    libusb_device_handle* handle_;
    PipeLayout layout_;
    std::string node_;
    std::atomic<bool> gone_{false};
    std::mutex readMutex_;
    std::mutex writeMutex_;
    // Bytes received but not yet asked for; guarded by readMutex_.
    std::vector<uint8_t> rest_;
};

// One direction of a claimed interface, as a handle's object. It checks direction and access
// rights and leaves the transfer to the claim, which lives at least as long as the pipe.
class UsbPipe : public win32::TimedPipe {
public:
    UsbPipe(std::shared_ptr<UsbClaim> claim, bool in, DWORD access)
        : claim_(std::move(claim)), in_(in), access_(access) {}

    BOOL Read(void* buffer, DWORD count, DWORD* read) override {
        *read = 0;
        // Access is checked here at each call, not when the pipe is opened. Reading the OUT pipe
        // is refused in the same way as reading without GENERIC_READ.
        if (!in_ || (access_ & GENERIC_READ) == 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // An empty read succeeds without a transfer, which also keeps zero-length buffers away
        // from libusb.
        if (count == 0)
            return TRUE;
        return claim_->Read(static_cast<uint8_t*>(buffer), count, read, timeout_.load());
    }

    BOOL Write(const void* buffer, DWORD count, DWORD* written) override {
        *written = 0;
        if (in_ || (access_ & GENERIC_WRITE) == 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (count == 0)
            return TRUE;
        return claim_->Write(static_cast<const uint8_t*>(buffer), count, written, timeout_.load());
    }

    // Applies from the next transfer on; one that is already running keeps the time-out it started
    // with. The value is atomic because another thread may set it meanwhile.
    void SetTimeout(DWORD milliseconds) override { timeout_.store(milliseconds); }

private:
    std::shared_ptr<UsbClaim> claim_;
    bool in_;
    DWORD access_;
    std::atomic<DWORD> timeout_{INFINITE};
};

// The interface of a device on the bus, opened to see that it is there.
class UsbInterface : public win32::KernelObject {};

std::mutex g_usbClaimMutex;
// Claims by node path. The pointers are weak so that the map does not keep an interface claimed
// after its last pipe has closed.
std::map<std::string, std::weak_ptr<UsbClaim>> g_usbClaims;

// Sets the error and returns the failure handle in one step, for use in a return statement.
HANDLE UsbFail(DWORD code) {
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
}

// Returns the claim this process already holds on the node, or makes one; null with the last error
// set on failure. The mutex is held throughout, so two threads opening the two pipes of one device
// end up sharing a claim instead of competing for the interface.
std::shared_ptr<UsbClaim> Claim(const std::string& node) {
    std::lock_guard<std::mutex> lock(g_usbClaimMutex);
    // Drops the entries of claims that have ended, so the map does not grow with every device
    // plugged in.
    for (auto it = g_usbClaims.begin(); it != g_usbClaims.end();)
        it = it->second.expired() ? g_usbClaims.erase(it) : std::next(it);
    // The lookup inserts an empty entry when there is none. If the opening fails below, that entry
    // stays behind as expired and the next call removes it.
    if (auto held = g_usbClaims[node].lock(); held && !held->Gone())
        return held;
    libusb_device* device = DeviceAt(node);
    if (device == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    PipeLayout layout;
    const std::string problem = LayoutOf(device, layout);
    libusb_device_handle* handle = nullptr;
    // Endpoints that do not fit are treated like a missing device, so the caller gets
    // ERROR_FILE_NOT_FOUND and the device is not opened.
    const int opened = problem.empty() ? libusb_open(device, &handle) : LIBUSB_ERROR_NOT_FOUND;
    // An open handle holds its own reference to the device, so this one can go whether or not the
    // open succeeded.
    libusb_unref_device(device);
    if (opened != 0) {
        SetLastError(ErrorOf(opened));
        return nullptr;
    }
    // A kernel driver bound to the interface is detached while it is claimed.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    const int claimed = libusb_claim_interface(handle, layout.interface);
    // No UsbClaim exists yet to close the handle, so it is closed here.
    if (claimed != 0) {
        libusb_close(handle);
        SetLastError(ErrorOf(claimed));
        return nullptr;
    }
    auto claim = std::make_shared<UsbClaim>(handle, layout, node);
    g_usbClaims[node] = claim;
    return claim;
}

// The settings entry of one root, "" when there is none.
std::string SettingsIds(HKEY root) {
    TRegistry settings;
    settings.SetRootKey(root);
    // With false a missing key is not created, so looking for the ids leaves the settings
    // unchanged.
    if (!settings.OpenKey(win32::UsbIdsSettingsKey, false) ||
        !settings.ValueExists(win32::UsbIdsSettingsValue))
        return std::string();
    try {
        return settings.ReadString(win32::UsbIdsSettingsValue).c_str();
    } catch (const ERegistryException&) {
        return std::string(); // not a text
    }
}

} // namespace

// One bad entry rejects the whole text, while empty entries, as in "1A2B:3C4D,,", are skipped. An
// empty text therefore gives an empty list, not a failure.
std::optional<std::vector<win32::UsbId>> win32::ParseUsbIds(const std::string& text) {
    std::vector<UsbId> ids;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        const std::string entry = Trim(
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        // After the last entry, start moves past the end to stop the loop. For "1A2B:3C4D,
        // 0001:0002", 20 characters long, start goes from 0 to 10 to 21.
        start = comma == std::string::npos ? text.size() + 1 : comma + 1;
        if (entry.empty())
            continue;
        UsbId id;
        const size_t colon = entry.find(':');
        if (colon == std::string::npos || !ParseHex4(entry.substr(0, colon), id.vendor) ||
            !ParseHex4(entry.substr(colon + 1), id.product))
            return std::nullopt;
        ids.push_back(id);
    }
    return ids;
}

// Padded to four digits so that ParseUsbIds can read it back: 0x1A and 0x2B give "001A:002B".
std::string win32::UsbIdText(UsbId id) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", id.vendor, id.product);
    return text;
}

std::vector<win32::UsbId> win32::PanelUsbIds() {
    std::vector<UsbId> ids;
    // Keeps the first occurrence of an id, so the order of the sources is the order of the list. A
    // source with one malformed entry adds none of its ids; the others still count.
    auto add = [&ids](const std::string& text) {
        if (auto parsed = ParseUsbIds(text))
            for (const UsbId& id : *parsed)
                if (std::find(ids.begin(), ids.end(), id) == ids.end())
                    ids.push_back(id);
    };
    if (const char* env = std::getenv(UsbIdsVariable))
        add(env);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        add(SettingsIds(root));
    return ids;
}

std::string win32::UsbIdsSettingsFile() {
    return vcl::RegistryFile(HKEY_LOCAL_MACHINE);
}

std::vector<std::string> win32::UsbIdsSettingsLines(UsbId id) {
    // Only the ids stored under HKEY_LOCAL_MACHINE are carried over, not those from the
    // environment or the user's key. A stored text that does not parse counts as empty, so the new
    // line then holds just the given id.
    std::vector<UsbId> ids =
        ParseUsbIds(SettingsIds(HKEY_LOCAL_MACHINE)).value_or(std::vector<UsbId>{});
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
    std::string list;
    for (const UsbId& listed : ids)
        list += (list.empty() ? "" : ",") + UsbIdText(listed);
    // The + 1 skips the key's leading backslash, which the section line is written without.
    return {"[" + std::string(UsbIdsSettingsKey + 1) + "]",
            "\"" + std::string(UsbIdsSettingsValue) + "\"=sz:\"" + list + "\""};
}

std::vector<win32::UsbDeviceInfo> win32::ScanUsbDevices(const std::vector<UsbId>& panelIds) {
    std::vector<UsbDeviceInfo> devices;
    ForEachDevice([&](libusb_device* device, const libusb_device_descriptor& d) {
        UsbDeviceInfo info;
        info.id = {d.idVendor, d.idProduct};
        info.bus = libusb_get_bus_number(device);
        info.address = libusb_get_device_address(device);
        info.node = NodeOf(info.bus, info.address);
        info.vendorSpecific = VendorSpecific(device, d);
        info.listed = std::find(panelIds.begin(), panelIds.end(), info.id) != panelIds.end();
        // Configuration and name are read only for devices that could be panels. For the rest
        // endpointProblem stays "", which there means not examined rather than fitting.
        if (info.listed || info.vendorSpecific) {
            PipeLayout layout;
            info.endpointProblem = LayoutOf(device, layout);
            info.name = ProductName(device);
        }
        devices.push_back(std::move(info));
        // False keeps the walk going, so each readable device is recorded.
        return false;
    });
    return devices;
}

std::vector<std::string> win32::UsbPanelPaths() {
    std::vector<std::string> paths;
    const std::vector<UsbId> ids = PanelUsbIds();
    // Without ids nothing can be listed, so the bus is not scanned at all.
    if (ids.empty())
        return paths;
    for (const UsbDeviceInfo& d : ScanUsbDevices(ids))
        if (d.listed && d.endpointProblem.empty())
            paths.push_back(d.node);
    return paths;
}

// Searching backwards from position 0 can match only at the start, which makes this a prefix test.
bool win32::IsUsbSelector(const std::string& text) {
    return text.rfind("usb:", 0) == 0;
}

std::optional<std::string> win32::ResolveUsbSelector(const std::string& selector,
                                                     std::string* problem) {
    auto fail = [problem](const std::string& why) {
        if (problem != nullptr)
            *problem = why;
        return std::nullopt;
    };
    const std::string rest = IsUsbSelector(selector) ? selector.substr(4) : std::string();
    const size_t colon = rest.find(':');
    if (colon == std::string::npos)
        return fail("not usb:VVVV:PPPP or usb:BUS:ADDRESS");
    const std::string a = rest.substr(0, colon), b = rest.substr(colon + 1);
    UsbId id;
    // The digit counts tell the two forms apart: "0001:0004" is an id, "001:004" is bus 1, address
    // 4. An id needs four digits on both sides and a decimal part has at most three, so no text
    // fits both.
    const bool byId = ParseHex4(a, id.vendor) && ParseHex4(b, id.product);
    auto decimal = [](const std::string& s, unsigned& v) {
        // At most three digits keep stoul within range; the check below then narrows the number to
        // 1 to 255.
        if (s.empty() || s.size() > 3 || !std::all_of(s.begin(), s.end(), ::isdigit))
            return false;
        v = static_cast<unsigned>(std::stoul(s));
        return v > 0 && v < 256;
    };
    unsigned bus = 0, address = 0;
    if (!byId && !(decimal(a, bus) && decimal(b, address)))
        return fail("not usb:VVVV:PPPP or usb:BUS:ADDRESS");
    std::string wrongEndpoints;
    // Passing the wanted id as the panel list marks its devices as listed, so their endpoints are
    // examined even when the id is on no real list.
    for (const UsbDeviceInfo& d : ScanUsbDevices(byId ? std::vector<UsbId>{id} : PanelUsbIds())) {
        const bool match = byId ? d.id == id : d.bus == bus && d.address == address;
        if (!match)
            continue;
        if (d.endpointProblem.empty())
            return d.node;
        // The search goes on after a misfit, since a second device with the same id may fit. If
        // none does, the last misfit found is the one reported.
        wrongEndpoints = UsbIdText(d.id) + " " + d.node + ": " + d.endpointProblem;
    }
    return fail(wrongEndpoints.empty() ? "no such device on the bus" : wrongEndpoints);
}

bool win32::IsUsbDevicePath(const std::string& path) {
    return path.rfind("/dev/bus/usb/", 0) == 0;
}

bool win32::UsbDevicePathPresent(const std::string& path) {
    {
        // Asks the claim first: a transfer may have noticed the loss already. The inner block
        // releases the mutex before the slower walk over the bus.
        std::lock_guard<std::mutex> lock(g_usbClaimMutex);
        auto it = g_usbClaims.find(path);
        if (it != g_usbClaims.end())
            if (auto claim = it->second.lock(); claim && claim->Gone())
                return false;
    }
    libusb_device* device = DeviceAt(path);
    if (device == nullptr)
        return false;
    libusb_unref_device(device);
    return true;
}

// Starts from the bare path and replaces it only when the device is found, so there is always
// something to show.
std::string win32::DescribeUsbDevice(const std::string& path) {
    std::string text = path;
    ForEachDevice([&](libusb_device* device, const libusb_device_descriptor& d) {
        if (NodeOf(libusb_get_bus_number(device), libusb_get_device_address(device)) != path)
            return false;
        text = UsbIdText({d.idVendor, d.idProduct}) + " " + path;
        return true;
    });
    return text;
}

// A negative pipe asks only for presence: nothing is claimed, so it works while another program
// holds the interface. For a pipe, 1 selects IN and other values OUT, and the access rights are
// stored for later calls.
HANDLE win32::OpenUsbDevice(const std::string& path, int pipe, DWORD access) {
    if (pipe < 0) {
        if (!UsbDevicePathPresent(path))
            return UsbFail(ERROR_FILE_NOT_FOUND);
        return AddHandle(std::make_shared<UsbInterface>());
    }
    std::shared_ptr<UsbClaim> claim = Claim(path);
    // Claim has already set the last error, so it must not be overwritten here.
    if (!claim)
        return INVALID_HANDLE_VALUE;
    return AddHandle(std::make_shared<UsbPipe>(std::move(claim), pipe == 1, access));
}
