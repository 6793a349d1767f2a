// A download command run in-process against the simulated device, its stderr taken.
#pragma once

#include "../ProgramRun.h"
#include "Gbk.h"
#include "LinkFixture.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

inline const char* const NoDeviceText = "找不到设备,请检查设备是否在下载状态,电缆是否连接好 !";
inline const char* const Fail = " Download Fail !";
inline const char* const InterruptedText =
    "download interrupted; the panel holds an incomplete image";

// Bytes that look like a signed header, signed by no key.
inline Bytes NoiseBytes(size_t count) {
    Bytes bytes(count);
    uint32_t x = 2463534242u;
    for (uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

// The signals that end a download, and the exit status each gives.
struct Interruption {
    int Signal;
    int Exit;
};
inline const Interruption Interruptions[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};

// Loses the reply to the data block at the address (request index on the device) and
// sends the signal (to this process, or to pid) while the download waits for it, from
// a thread of its own; keeps how many requests the device had then, and when.
class StopWhileWaiting {
public:
    StopWhileWaiting(devicesim::Device& device, size_t index, uint8_t command, uint32_t address,
                     int signal, pid_t pid = 0)
        : device_(device) {
        device.SetFate(index, devicesim::Fate::Drop, 1000);
        device.SetRequestLog([this, command, address](const Bytes& r) {
            if (r.size() > 6 && r[1] == command &&
                (uint32_t(r[3]) << 16 | uint32_t(r[4]) << 8 | r[5]) == address)
                came_ = true;
        });
        thread_ = std::thread([this, signal, pid] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!came_ && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // The program waits for the reply by now.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sent_ = device_.RequestCount();
            at_ = std::chrono::steady_clock::now();
            ::kill(pid > 0 ? pid : ::getpid(), signal);
        });
    }
    ~StopWhileWaiting() { Join(); }
    StopWhileWaiting(const StopWhileWaiting&) = delete;
    StopWhileWaiting& operator=(const StopWhileWaiting&) = delete;

    void Join() {
        if (thread_.joinable())
            thread_.join();
        device_.SetRequestLog(nullptr);
    }
    // The requests the device had when the signal went.
    size_t Sent() const { return sent_; }
    // How long the stop took, from the signal to now.
    std::chrono::steady_clock::duration Since() const {
        return std::chrono::steady_clock::now() - at_;
    }

private:
    devicesim::Device& device_;
    std::atomic<bool> came_{false};
    size_t sent_ = 0;
    std::chrono::steady_clock::time_point at_;
    std::thread thread_;
};

class CommandTest : public LinkTest {
protected:
    using Command = std::function<int(const std::string& file, const std::string& device)>;

    // The command's exit status; its stderr is in err_.
    int Run(const Command& command, const std::string& file, const std::string& device) {
        ::testing::internal::CaptureStderr();
        const int status = command(file, device);
        err_ = ::testing::internal::GetCapturedStderr();
        return status;
    }

    // The same with stderr on a terminal: what the terminal got.
    int RunOnTerminal(const Command& command, const std::string& file, const std::string& device) {
        int master = -1;
        int slave = -1;
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        std::fflush(stderr);
        const int saved = dup(STDERR_FILENO);
        dup2(slave, STDERR_FILENO);
        const int status = command(file, device);
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        close(slave);
        fcntl(master, F_SETFL, O_NONBLOCK);
        err_.clear();
        char buffer[4096];
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
            err_.append(buffer, static_cast<size_t>(n));
        close(master);
        return status;
    }

    Lines ErrLines() const {
        Lines lines;
        std::istringstream in(err_);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    void WriteFile(const std::string& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    // Expected lines written here (GBK) as the command writes them (UTF-8).
    static Lines Utf8(const Lines& gbk) {
        Lines lines;
        for (const std::string& line : gbk)
            lines.push_back(vcl::GbkToUtf8(line));
        return lines;
    }

    // prefix + "0 %" ... prefix + "<last> %".
    static Lines Tenths(const std::string& prefix, int last = 90) {
        Lines lines;
        for (int p = 0; p <= last; p += 10)
            lines.push_back(prefix + std::to_string(p) + " %");
        return lines;
    }
    static Lines Join(Lines a, const Lines& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // The program's download to a device path that is no device: missing, a folder
    // without the pipes, a file. Each fails in one line that names the path and why.
    void ExpectPathsThatAreNoDeviceNamed(const char* program, const std::string& file) {
        const std::string folder = root_ + "/folder", plain = root_ + "/plain";
        ::mkdir(folder.c_str(), 0700);
        WriteFile(plain, {0});
        const struct {
            std::string path, why;
        } cases[] = {
            {root_ + "/nothing", "no such folder"},
            {folder, "a folder without the device pipes PIPE00 and PIPE01"},
            {plain, "a file, not a device folder"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path);
            const clitest::ProgramRun run =
                clitest::RunProgram(program, {"--download", QString::fromStdString(file),
                                              "--device", QString::fromStdString(c.path)});
            EXPECT_EQ(run.Exit, 1);
            EXPECT_EQ(run.Err, Utf8({std::string(program) + ": " + file + ": " + NoDeviceText +
                                     " " + c.path + ": " + c.why + Fail})[0] +
                                   "\n");
        }
    }

    static std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string err_;
};
