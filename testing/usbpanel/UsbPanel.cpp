#include "UsbPanel.h"
#include "WatchForEnd.h"

#include <umockdev.h>

#include <glib-unix.h>
// <linux/usbdevice_fs.h> needs <sys/ioctl.h> first.
#include <sys/ioctl.h>

#include <linux/usbdevice_fs.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace usbpanel {

namespace {

// Where the emulated bus lives. umockdev makes a testbed (its sysfs, its /dev and the
// Unix sockets that carry the ioctls, <root>/ioctl/dev/bus/usb/BBB/DDD) in a fresh
// umockdev.XXXXXX under GLib's temporary folder, TMPDIR, and a socket's path holds at
// most 107 bytes: under a build folder the bus broke with the length of the checkout's
// path. So every testbed of a process, and the simulated devices' pipes, live in one
// short folder made for the process (mode 0700, in $XDG_RUNTIME_DIR when that is short
// enough, else in /tmp), which goes, whole, when the process ends: at exit, and after
// any other end (a crash, an abort, _Exit, SIGKILL) by a watcher process.
constexpr char BusFolderName[] = "/m63-usbbus-XXXXXX";
// The longest socket path below the bus folder's parent.
constexpr size_t SocketTail =
    sizeof BusFolderName - 1 + sizeof "/umockdev.XXXXXX/ioctl//dev/bus/usb/255/255" - 1;
constexpr size_t LongestSocketPath = sizeof(sockaddr_un::sun_path) - 1;
constexpr size_t LongestParent = LongestSocketPath - SocketTail;

struct BusFolder {
    std::string path; // empty when it could not be made (error says why)
    std::string error;
    pid_t owner = 0;
};

BusFolder& TheBusFolder();

// At exit of the process that made it, not of a child forked from it.
void RemoveBusFolder() {
    const BusFolder& bus = TheBusFolder();
    if (bus.path.empty() || ::getpid() != bus.owner)
        return;
    std::error_code ec;
    std::filesystem::remove_all(bus.path, ec);
}

BusFolder MakeBusFolder() {
    BusFolder bus;
    bus.owner = ::getpid();
    std::string parent = "/tmp";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && std::strlen(runtime) <= LongestParent &&
        ::access(runtime, W_OK | X_OK) == 0)
        parent = runtime;
    std::string name = parent + BusFolderName;
    if (::mkdtemp(name.data()) == nullptr) {
        bus.error =
            "cannot make the emulated bus's folder in " + parent + ": " + std::strerror(errno);
        return bus;
    }
    bus.path = name;
    std::atexit(RemoveBusFolder);
    WatchForEnd(bus.path);
    return bus;
}

// Made by the first bench of the process; never destroyed (the exit handler reads it).
BusFolder& TheBusFolder() {
    static BusFolder* const bus = new BusFolder(MakeBusFolder());
    return *bus;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char b[4];
    for (uint8_t byte : bytes) {
        std::snprintf(b, sizeof b, "%02X", byte);
        text += b;
    }
    return text;
}

std::vector<uint8_t> Descriptors(const PanelSpec& s) {
    const uint8_t out = 0x01, in = 0x81;
    const uint8_t inType = s.interruptIn ? 0x03 : 0x02;
    const uint8_t lo = static_cast<uint8_t>(s.packet), hi = static_cast<uint8_t>(s.packet >> 8);
    std::vector<uint8_t> d = {0x12,
                              0x01,
                              0x00,
                              0x02,
                              0x00,
                              0x00,
                              0x00,
                              0x40,
                              static_cast<uint8_t>(s.vendor),
                              static_cast<uint8_t>(s.vendor >> 8),
                              static_cast<uint8_t>(s.product),
                              static_cast<uint8_t>(s.product >> 8),
                              0x00,
                              0x01,
                              0x00,
                              0x02,
                              0x00,
                              0x01};
    const std::vector<uint8_t> config = {0x09, 0x02, 9 + 9 + 14, 0x00, 0x01,
                                         0x01, 0x00, 0x80,       0x32};
    const std::vector<uint8_t> interface = {
        0x09, 0x04, 0x00, 0x00, 0x02, static_cast<uint8_t>(s.vendorClass ? 0xFF : 0x08),
        0x00, 0x00, 0x00};
    const std::vector<uint8_t> outEp = {0x07, 0x05, out, 0x02, lo, hi, 0x00};
    const std::vector<uint8_t> inEp = {
        0x07, 0x05, in, inType, lo, hi, static_cast<uint8_t>(s.interruptIn ? 1 : 0)};
    for (const auto* part : {&config, &interface})
        d.insert(d.end(), part->begin(), part->end());
    for (const auto* part : s.inFirst ? std::vector{&inEp, &outEp} : std::vector{&outEp, &inEp})
        d.insert(d.end(), part->begin(), part->end());
    return d;
}

struct Urb {
    UMockdevIoctlClient* client = nullptr;
    UMockdevIoctlData* data = nullptr;   // the usbdevfs_urb
    UMockdevIoctlData* buffer = nullptr; // its buffer
    gulong address = 0;                  // the client's address of the urb
    bool in = false;
    int length = 0;
    int done = 0;
    bool finished = false;
    int status = 0;
    bool fullPacketLast = false;
};

} // namespace

struct Panel::Impl {
    Bench::Impl* bench = nullptr;
    UMockdevIoctlBase* handler = nullptr;
    int fromDevice = -1; // the simulated device's read pipe, read here
    int toDevice = -1;   // its write pipe, written here
    int node = -1;       // the node as a FIFO, kept full while nothing is to be reaped
    guint watch = 0;
    std::deque<uint8_t> pending; // reply bytes not yet in a packet
    std::list<Urb> urbs;
    bool gone = false;
    bool nodeFull = false;
    UMockdevIoctlClient* claimedBy = nullptr; // one program claims the interface
    // Requests are answered on umockdev's thread, reply bytes come on the bench's.
    std::mutex mutex;

    void FillNode() {
        if (node < 0 || nodeFull)
            return;
        static const std::vector<uint8_t> junk(65536, 0);
        while (::write(node, junk.data(), junk.size()) > 0) {
        }
        nodeFull = true;
    }
    void DrainNode() {
        if (node < 0 || !nodeFull)
            return;
        uint8_t b[65536];
        while (::read(node, b, sizeof b) > 0) {
        }
        nodeFull = false;
    }
    // The node shows writable (libusb reaps) exactly while a finished URB waits.
    void Signal() {
        const bool waiting =
            std::any_of(urbs.begin(), urbs.end(), [](const Urb& u) { return u.finished; });
        if (waiting)
            DrainNode();
        else
            FillNode();
    }

    void Finish(Urb& u, int status) {
        auto* urb = reinterpret_cast<usbdevfs_urb*>(u.data->data);
        urb->status = status;
        urb->actual_length = u.done;
        u.status = status;
        u.finished = true;
    }

    // Moves reply bytes into the waiting IN transfers, packet by packet.
    void Deliver(const PanelSpec& spec) {
        for (Urb& u : urbs) {
            if (!u.in || u.finished)
                continue;
            const size_t packet = spec.chunk > 0 ? std::min(spec.chunk, spec.packet) : spec.packet;
            while (!pending.empty() && u.done < u.length) {
                const size_t n = std::min({packet, pending.size(), size_t(u.length - u.done)});
                std::copy(pending.begin(), pending.begin() + static_cast<long>(n),
                          u.buffer->data + u.done);
                pending.erase(pending.begin(), pending.begin() + static_cast<long>(n));
                u.done += static_cast<int>(n);
                u.fullPacketLast = n == spec.packet;
                if (n < spec.packet)
                    break; // a short packet ends the transfer
            }
            if (u.done == u.length || (u.done > 0 && !u.fullPacketLast) ||
                (u.done > 0 && pending.empty() && spec.zeroLengthPackets))
                Finish(u, 0);
            if (pending.empty() || !u.finished)
                break; // transfers take bytes in order
        }
        Signal();
    }
};

struct Bench::Impl {
    UMockdevTestbed* testbed = nullptr;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;
    std::string folder; // the simulated devices' private root
    std::list<Panel*> panels;
    // Unplugged panels: requests may still reach them until the testbed goes.
    std::list<Panel*> unplugged;

    // Runs f on the loop's thread and waits for it.
    void Run(const std::function<void()>& f) {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        struct Call {
            const std::function<void()>* f;
            std::mutex* m;
            std::condition_variable* cv;
            bool* done;
        } call{&f, &m, &cv, &done};
        g_main_context_invoke(
            context,
            [](gpointer p) -> gboolean {
                auto* c = static_cast<Call*>(p);
                (*c->f)();
                std::lock_guard<std::mutex> lock(*c->m);
                *c->done = true;
                c->cv->notify_all();
                return G_SOURCE_REMOVE;
            },
            &call);
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return done; });
    }
};

namespace {

Panel* PanelOf(gpointer p) {
    return static_cast<Panel*>(p);
}

} // namespace

// Answers every request of usbfs at once; unknown ones with ENOTTY.
static gboolean HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer p);
static gboolean FromDeviceReadable(gint fd, GIOCondition, gpointer p);

struct PanelAccess {
    static Panel::Impl& Of(Panel* panel) { return *panel->impl_; }
    static const PanelSpec& Spec(Panel* panel) { return panel->spec_; }
};

static gboolean HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer p) {
    Panel* panel = PanelOf(p);
    Panel::Impl& s = PanelAccess::Of(panel);
    std::lock_guard<std::mutex> lock(s.mutex);
    const PanelSpec& spec = PanelAccess::Spec(panel);
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    auto complete = [client](long result, int error) {
        umockdev_ioctl_client_complete(client, result, error);
        return TRUE;
    };
    // Gone: what waits can still be reaped, nothing else.
    if (s.gone && request != USBDEVFS_REAPURB && request != USBDEVFS_REAPURBNDELAY)
        return complete(-1, ENODEV);
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        GError* error = nullptr;
        UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), &error);
        if (caps == nullptr) {
            g_clear_error(&error);
            return complete(-1, EFAULT);
        }
        const uint32_t value = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
        std::memcpy(caps->data, &value, sizeof value);
        g_object_unref(caps);
        return complete(0, 0);
    }
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_DISCONNECT_CLAIM:
        if (s.claimedBy != nullptr && s.claimedBy != client)
            return complete(-1, EBUSY);
        s.claimedBy = client;
        return complete(0, 0);
    case USBDEVFS_RELEASEINTERFACE:
        if (s.claimedBy == client)
            s.claimedBy = nullptr;
        return complete(0, 0);
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESET:
    case USBDEVFS_RESETEP:
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_SETCONFIGURATION:
        return complete(0, 0);
    case USBDEVFS_GETDRIVER:
        return complete(-1, ENODATA);
    case USBDEVFS_SUBMITURB: {
        GError* error = nullptr;
        UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), &error);
        if (data == nullptr) {
            g_clear_error(&error);
            return complete(-1, EFAULT);
        }
        auto* urb = reinterpret_cast<usbdevfs_urb*>(data->data);
        UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
            data, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(urb->buffer_length), &error);
        if (buffer == nullptr) {
            g_clear_error(&error);
            g_object_unref(data);
            return complete(-1, EFAULT);
        }
        Urb u;
        u.client = static_cast<UMockdevIoctlClient*>(g_object_ref(client));
        u.data = data;
        u.buffer = buffer;
        u.address = data->client_addr;
        u.in = (urb->endpoint & 0x80) != 0;
        u.length = urb->buffer_length;
        if (!u.in) {
            // To the simulated device, whole.
            size_t written = 0;
            while (written < size_t(u.length)) {
                const ssize_t n = ::write(s.toDevice, buffer->data + written, u.length - written);
                if (n > 0) {
                    written += size_t(n);
                    continue;
                }
                pollfd pfd{s.toDevice, POLLOUT, 0};
                if (::poll(&pfd, 1, 1000) <= 0)
                    break;
            }
            u.done = static_cast<int>(written);
        }
        s.urbs.push_back(u);
        if (!u.in)
            s.Finish(s.urbs.back(), 0);
        s.Deliver(spec);
        return complete(0, 0);
    }
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
        auto it = std::find_if(s.urbs.begin(), s.urbs.end(),
                               [client](const Urb& u) { return u.finished && u.client == client; });
        if (it == s.urbs.end())
            return complete(-1, s.gone ? ENODEV : EAGAIN);
        // The argument points to the client's pointer, which gets the URB.
        GError* error = nullptr;
        UMockdevIoctlData* pointer = umockdev_ioctl_data_resolve(arg, 0, sizeof(gpointer), &error);
        if (pointer == nullptr) {
            g_clear_error(&error);
            return complete(-1, EFAULT);
        }
        umockdev_ioctl_data_set_ptr(pointer, 0, it->data);
        g_object_unref(pointer);
        g_object_unref(it->buffer);
        g_object_unref(it->data);
        g_object_unref(it->client);
        s.urbs.erase(it);
        s.Signal();
        return complete(0, 0);
    }
    case USBDEVFS_DISCARDURB: {
        // The argument is the client's URB pointer itself.
        gulong address = 0;
        if (arg->data_len >= static_cast<gint>(sizeof address))
            std::memcpy(&address, arg->data, sizeof address);
        auto it = std::find_if(s.urbs.begin(), s.urbs.end(), [&](const Urb& u) {
            return u.client == client && (u.address == address || u.address == arg->client_addr);
        });
        if (it == s.urbs.end() || it->finished)
            return complete(-1, EINVAL);
        s.Finish(*it, -ENOENT);
        s.Signal();
        return complete(0, 0);
    }
    default:
        return complete(-1, ENOTTY);
    }
}

// A program that closed the node lets go of its claim and of its transfers.
static void ClientVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer p) {
    Panel::Impl& s = PanelAccess::Of(PanelOf(p));
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.claimedBy == client)
        s.claimedBy = nullptr;
    for (auto it = s.urbs.begin(); it != s.urbs.end();) {
        if (it->client != client) {
            ++it;
            continue;
        }
        g_object_unref(it->buffer);
        g_object_unref(it->data);
        g_object_unref(it->client);
        it = s.urbs.erase(it);
    }
    s.Signal();
}

static gboolean FromDeviceReadable(gint fd, GIOCondition, gpointer p) {
    Panel* panel = PanelOf(p);
    Panel::Impl& s = PanelAccess::Of(panel);
    std::lock_guard<std::mutex> lock(s.mutex);
    uint8_t chunk[8192];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        s.pending.insert(s.pending.end(), chunk, chunk + n);
    if (!s.gone)
        s.Deliver(PanelAccess::Spec(panel));
    return G_SOURCE_CONTINUE;
}

Panel::~Panel() = default;

Bench::Bench() : impl_(std::make_unique<Impl>()) {
    // The testbed in the bus folder: GLib takes TMPDIR at its first use (the first
    // bench's testbed) and keeps it; the process's own TMPDIR is given back.
    const BusFolder& bus = TheBusFolder();
    const char* tmpdir = std::getenv("TMPDIR");
    const std::optional<std::string> ownTmpdir =
        tmpdir != nullptr ? std::optional<std::string>(tmpdir) : std::nullopt;
    if (!bus.path.empty())
        setenv("TMPDIR", bus.path.c_str(), 1);
    // The testbed's worker thread makes GTasks; their class, made on first use, reads the
    // environment through gettext, which a setenv of this thread may move meanwhile. It is
    // made here first.
    g_type_class_unref(g_type_class_ref(G_TYPE_TASK));
    impl_->testbed = umockdev_testbed_new();
    if (ownTmpdir)
        setenv("TMPDIR", ownTmpdir->c_str(), 1);
    else
        unsetenv("TMPDIR");
    usable_ = umockdev_in_mock_environment();
    error_ = bus.error;
    if (!bus.path.empty()) {
        std::string tmpl = bus.path + "/devices-XXXXXX";
        if (::mkdtemp(tmpl.data()) != nullptr)
            impl_->folder = tmpl;
        else
            error_ = "cannot make the simulated devices' folder in " + bus.path + ": " +
                     std::strerror(errno);
    }
    impl_->context = g_main_context_new();
    impl_->loop = g_main_loop_new(impl_->context, FALSE);
    impl_->thread = std::thread([this] {
        g_main_context_push_thread_default(impl_->context);
        g_main_loop_run(impl_->loop);
        g_main_context_pop_thread_default(impl_->context);
    });
}

Bench::~Bench() {
    while (!impl_->panels.empty())
        Unplug(impl_->panels.front());
    impl_->Run([this] { g_main_loop_quit(impl_->loop); });
    impl_->thread.join();
    g_main_loop_unref(impl_->loop);
    g_main_context_unref(impl_->context);
    g_object_unref(impl_->testbed);
    for (Panel* panel : impl_->unplugged) {
        Panel::Impl& s = *panel->impl_;
        for (Urb& u : s.urbs) {
            g_object_unref(u.buffer);
            g_object_unref(u.data);
            g_object_unref(u.client);
        }
        if (s.handler != nullptr)
            g_object_unref(s.handler);
        for (int fd : {s.toDevice, s.fromDevice, s.node})
            if (fd >= 0)
                ::close(fd);
        delete panel;
    }
    std::error_code ec;
    std::filesystem::remove_all(impl_->folder, ec);
}

Panel* Bench::Plug(const PanelSpec& spec) {
    if (impl_->folder.empty())
        return nullptr; // error_ says why
    auto* panel = new Panel;
    panel->spec_ = spec;
    panel->impl_ = std::make_unique<Panel::Impl>();
    panel->impl_->bench = impl_.get();
    char node[32], sys[96];
    std::snprintf(node, sizeof node, "bus/usb/%03u/%03u", spec.bus, spec.address);
    std::snprintf(sys, sizeof sys, "/devices/pci0000:00/0000:00:14.0/usb%u/%u-%u", spec.bus,
                  spec.bus, spec.port);
    panel->node_ = std::string("/dev/") + node;
    panel->sysPath_ = std::string("/sys") + sys;
    panel->device_ = std::make_unique<devicesim::Device>(
        "usb-" + std::to_string(spec.bus) + "-" + std::to_string(spec.address), impl_->folder);
    if (!panel->device_->Start()) {
        error_ = panel->device_->Error();
        delete panel;
        return nullptr;
    }
    Panel::Impl& s = *panel->impl_;
    const std::string folder = panel->device_->Folder();
    s.toDevice = ::open((folder + "/PIPE00").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    s.fromDevice = ::open((folder + "/PIPE01").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    char text[2048];
    std::snprintf(text, sizeof text,
                  "P: %s\nN: %s\nE: DEVNAME=/dev/%s\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n"
                  "E: PRODUCT=%x/%x/100\nE: BUSNUM=%03u\nE: DEVNUM=%03u\nE: MAJOR=189\n"
                  "E: MINOR=%u\nE: SUBSYSTEM=usb\nA: busnum=%u\nA: devnum=%u\n"
                  "A: idVendor=%04x\nA: idProduct=%04x\nA: product=%s\nA: speed=480\n"
                  "A: bConfigurationValue=1\nA: bNumConfigurations=1\nA: bDeviceClass=00\n"
                  "H: descriptors=%s\n",
                  sys, node, node, spec.vendor, spec.product, spec.bus, spec.address,
                  (spec.bus - 1) * 128 + spec.address - 1, spec.bus, spec.address, spec.vendor,
                  spec.product, spec.name.c_str(), Hex(Descriptors(spec)).c_str());
    bool ok = false;
    impl_->Run([&] {
        GError* error = nullptr;
        ok = umockdev_testbed_add_from_string(impl_->testbed, text, &error);
        if (!ok) {
            error_ = error != nullptr ? error->message : "add_from_string";
            g_clear_error(&error);
            return;
        }
        // As the kernel writes it (libusb warns otherwise); read only when opening.
        umockdev_testbed_set_attribute(impl_->testbed, panel->sysPath_.c_str(),
                                       "bConfigurationValue", "1\n");
        // The node as a FIFO: libusb waits for it to be writable.
        gchar* root = umockdev_testbed_get_root_dir(impl_->testbed);
        const std::string path = std::string(root) + panel->node_;
        const std::string socket = std::string(root) + "/ioctl/" + panel->node_;
        g_free(root);
        if (socket.size() > LongestSocketPath) {
            // The preload library could not reach it (GLib took another TMPDIR first).
            error_ = "the emulated bus's socket path is longer than " +
                     std::to_string(LongestSocketPath) + " bytes: " + socket;
            ok = false;
            return;
        }
        ::unlink(path.c_str());
        ::mkfifo(path.c_str(), 0666);
        s.node = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        s.FillNode();
        s.handler = umockdev_ioctl_base_new();
        g_signal_connect(s.handler, "handle-ioctl", G_CALLBACK(HandleIoctl), panel);
        g_signal_connect(s.handler, "client-vanished", G_CALLBACK(ClientVanished), panel);
        ok = umockdev_testbed_attach_ioctl(impl_->testbed, panel->node_.c_str(), s.handler, &error);
        if (!ok) {
            error_ = error != nullptr ? error->message : "attach_ioctl";
            g_clear_error(&error);
            return;
        }
        GSource* source = g_unix_fd_source_new(s.fromDevice, G_IO_IN);
        // A unix fd source calls back with the descriptor and condition first.
        g_source_set_callback(source, G_SOURCE_FUNC(FromDeviceReadable), panel, nullptr);
        s.watch = g_source_attach(source, impl_->context);
        g_source_unref(source);
    });
    if (!ok) {
        delete panel;
        return nullptr;
    }
    impl_->panels.push_back(panel);
    return panel;
}

void Bench::Unplug(Panel* panel) {
    auto it = std::find(impl_->panels.begin(), impl_->panels.end(), panel);
    if (it == impl_->panels.end())
        return;
    impl_->panels.erase(it);
    Panel::Impl& s = *panel->impl_;
    impl_->Run([&] {
        umockdev_testbed_uevent(impl_->testbed, panel->sysPath_.c_str(), "remove");
        std::lock_guard<std::mutex> lock(s.mutex);
        s.gone = true;
        for (Urb& u : s.urbs)
            if (!u.finished)
                s.Finish(u, -ESHUTDOWN);
        s.Signal();
    });
    // Clients reap what waits before the device goes.
    for (int i = 0; i < 100; ++i) {
        bool waiting = false;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            waiting = !s.urbs.empty();
        }
        if (!waiting)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    impl_->Run([&] {
        if (GSource* watch = g_main_context_find_source_by_id(impl_->context, s.watch))
            g_source_destroy(watch);
        GError* error = nullptr;
        umockdev_testbed_detach_ioctl(impl_->testbed, panel->node_.c_str(), &error);
        g_clear_error(&error);
        umockdev_testbed_remove_device(impl_->testbed, panel->sysPath_.c_str());
    });
    panel->device_->Stop();
    impl_->unplugged.push_back(panel);
}

} // namespace usbpanel
