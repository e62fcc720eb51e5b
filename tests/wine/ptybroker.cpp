// The pty broker of the Wine test runner: a native Linux program that owns a pool of
// pseudo-terminals and lends them to Windows test programs, which cannot make one themselves.
//
//   ptybroker <count> <first COM number> <map file> <port file>
//   ptybroker lease <port> <file>     (a lease from the command line: prints the COM name, then
//                                      appends what the program writes to <file> until killed)
//
// It opens <count> ptys, writes "COM<n> /dev/pts/<k>" lines to <map file> (the runner maps each COM
// port to its pty in Wine's registry before Wine starts), listens on 127.0.0.1 and writes the port
// to <port file>. A test's PtyPair (tests/support/ptypair_win32.cpp) connects, leases one pty and
// then sees what the program under test writes to it, in order, as it arrives; it can also send
// bytes as the television would, ask for the line settings, and stall the line (a full buffer, or
// XON/XOFF flow control). The broker runs until it is killed. No Qt: it must not depend on what the build under test provides.
#include <pty.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct Pty
{
    int master = -1;
    int slave = -1; // held open so the line stays up between the program's opens
    std::string path;
    int com = 0;
    int owner = -1; // the lease's connection, or -1
    bool stalled = false;
};

struct Client
{
    int fd = -1;
    std::string input;
    Pty *pty = nullptr;
};

std::vector<Pty> g_ptys;
std::vector<Client> g_clients;

bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool sendMessage(int fd, char type, const std::string &payload)
{
    std::string message(5, '\0');
    message[0] = type;
    const uint32_t length = htonl(static_cast<uint32_t>(payload.size()));
    std::memcpy(&message[1], &length, 4);
    message += payload;
    return sendAll(fd, message.data(), message.size());
}

// The state a fresh serial device is in: a cooked terminal at 38400, two stop bits, so a test sees
// the settings the program changes.
void resetLine(Pty &pty)
{
    termios tio{};
    cfmakeraw(&tio);
    tio.c_oflag |= OPOST | ONLCR;
    // Linux keeps a pty at 8 data bits without parity whatever it is told; speed and stop bits stay.
    tio.c_cflag = (tio.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CREAD | CLOCAL;
    cfsetospeed(&tio, B38400);
    cfsetispeed(&tio, B38400);
    ::tcsetattr(pty.slave, TCSANOW, &tio);
    ::tcflush(pty.slave, TCIOFLUSH);
    char buf[4096];
    while (::read(pty.master, buf, sizeof buf) > 0) {
    }
    pty.stalled = false;
}

int speedInBits(speed_t speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

std::string settings(const Pty &pty)
{
    termios tio{};
    if (::tcgetattr(pty.slave, &tio) != 0)
        return "error";
    int bits = 8;
    switch (tio.c_cflag & CSIZE) {
    case CS5: bits = 5; break;
    case CS6: bits = 6; break;
    case CS7: bits = 7; break;
    default: break;
    }
    char text[200];
    const bool rawInput = !(tio.c_lflag & (ICANON | ECHO)) && !(tio.c_iflag & (ICRNL | INLCR | IGNCR));
    std::snprintf(text, sizeof text, "baud=%d ibaud=%d bits=%d parity=%d stop=%d opost=%d onlcr=%d raw=%d",
                  speedInBits(cfgetospeed(&tio)), speedInBits(cfgetispeed(&tio)), bits, (tio.c_cflag & PARENB) ? 1 : 0,
                  (tio.c_cflag & CSTOPB) ? 2 : 1, (tio.c_oflag & OPOST) ? 1 : 0, (tio.c_oflag & ONLCR) ? 1 : 0,
                  rawInput ? 1 : 0);
    return text;
}

// Nanoseconds of the raw monotonic clock: under Wine a Windows program's steady clock (the
// performance counter) reads the same clock, so a test can take these times as its own.
uint64_t monotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

// Hands over everything the program wrote so far: to the lease, or nowhere when there is none.
// Each piece goes with the time it was read off the pty, eight bytes big-endian before the bytes,
// so that a test times the line and not the hop to itself.
void forward(Pty &pty)
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(pty.master, buf, sizeof buf);
        if (n <= 0)
            return;
        if (pty.owner < 0)
            continue;
        uint64_t when = monotonicNanoseconds();
        std::string payload(8, '\0');
        for (int i = 7; i >= 0; --i, when >>= 8)
            payload[static_cast<size_t>(i)] = static_cast<char>(when & 0xff);
        payload.append(buf, static_cast<size_t>(n));
        sendMessage(pty.owner, 'D', payload);
    }
}

// Writes into the line until it takes nothing more. The kernel moves a pty's bytes on in the
// background, so a full line is one that stayed full for a while, not one that refused once.
void fill(int slave)
{
    const int flags = ::fcntl(slave, F_GETFL);
    ::fcntl(slave, F_SETFL, flags | O_NONBLOCK);
    const std::string chunk(256, 'x');
    for (int refused = 0; refused < 10;) {
        if (::write(slave, chunk.data(), chunk.size()) > 0) {
            refused = 0;
        } else {
            ++refused;
            ::usleep(2000);
        }
    }
    ::fcntl(slave, F_SETFL, flags);
}

// Stops the line with XON/XOFF flow control as a device that takes no more would: the line obeys
// the stop character (IXON), the stop character arrives, and then every byte written towards the
// television waits. The line takes the character in its own time, so a probe byte of our own is
// written from the program's side until one no longer gets through; what got through is dropped,
// since it is not the program's.
void stallLine(Pty &pty)
{
    termios tio{};
    ::tcgetattr(pty.slave, &tio);
    tio.c_iflag |= IXON;
    tio.c_cc[VSTOP] = '\x13'; // a fresh lease's line has them unset
    tio.c_cc[VSTART] = '\x11';
    ::tcsetattr(pty.slave, TCSANOW, &tio);
    const char stop = '\x13';
    if (::write(pty.master, &stop, 1) != 1)
        return;
    const int flags = ::fcntl(pty.slave, F_GETFL);
    ::fcntl(pty.slave, F_SETFL, flags | O_NONBLOCK);
    for (int i = 0; i < 1000; ++i) {
        if (::write(pty.slave, "", 1) < 0 && errno == EAGAIN)
            break;
        ::usleep(1000);
        char drop[64];
        while (::read(pty.master, drop, sizeof drop) > 0) {
        }
    }
    ::fcntl(pty.slave, F_SETFL, flags);
}

std::string fromHex(const std::string &hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string handle(Client &client, const std::string &line)
{
    if (line == "LEASE") {
        if (client.pty)
            return "COM" + std::to_string(client.pty->com);
        for (Pty &pty : g_ptys) {
            if (pty.owner < 0) {
                resetLine(pty);
                pty.owner = client.fd;
                client.pty = &pty;
                return "COM" + std::to_string(pty.com);
            }
        }
        return "NONE";
    }
    if (!client.pty)
        return "NO LEASE";
    Pty &pty = *client.pty;
    if (line == "SETTINGS")
        return settings(pty);
    if (line.rfind("WRITE ", 0) == 0) {
        const std::string bytes = fromHex(line.substr(6));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(pty.master, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        return done == bytes.size() ? "OK" : "SHORT";
    }
    if (line == "STALL") {
        // What the program wrote before is still its output: hand it over, then stop reading and fill
        // the queue from our own end of the line, the one the program's writes go into.
        forward(pty);
        pty.stalled = true;
        fill(pty.slave);
        return "OK";
    }
    if (line == "STALLLINE") {
        // What the program wrote before the stop is still its output.
        forward(pty);
        stallLine(pty);
        return "OK";
    }
    if (line == "RESUMELINE") {
        const char start = '\x11';
        return ::write(pty.master, &start, 1) == 1 ? "OK" : "SHORT";
    }
    if (line == "RESUME") {
        char buf[4096];
        while (::read(pty.master, buf, sizeof buf) > 0) {
        }
        ::tcflush(pty.slave, TCOFLUSH);
        pty.stalled = false;
        return "OK";
    }
    return "UNKNOWN";
}

void drop(size_t index)
{
    Client &client = g_clients[index];
    if (client.pty) {
        client.pty->owner = -1;
        resetLine(*client.pty);
    }
    ::close(client.fd);
    g_clients.erase(g_clients.begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace

// The command-line lease, for scripts that drive a whole program (the zip's smoke test).
int leaseToFile(int port, const char *path)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0 || !sendAll(fd, "LEASE\n", 6))
        return 1;
    FILE *out = std::fopen(path, "ab");
    if (!out)
        return 1;
    for (;;) {
        unsigned char header[5];
        if (::recv(fd, header, 5, MSG_WAITALL) != 5)
            return 0;
        uint32_t length;
        std::memcpy(&length, header + 1, 4);
        std::string payload(ntohl(length), '\0');
        if (!payload.empty() && ::recv(fd, payload.data(), payload.size(), MSG_WAITALL) != static_cast<ssize_t>(payload.size()))
            return 0;
        if (header[0] == 'R') {
            std::printf("%s\n", payload.c_str());
            std::fflush(stdout);
        } else if (payload.size() > 8) {
            std::fwrite(payload.data() + 8, 1, payload.size() - 8, out);
            std::fflush(out);
        }
    }
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "lease")
        return leaseToFile(std::atoi(argv[2]), argv[3]);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <count> <first COM number> <map file> <port file>\n", argv[0]);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    const int count = std::atoi(argv[1]);
    const int firstCom = std::atoi(argv[2]);

    FILE *map = std::fopen(argv[3], "w");
    if (!map)
        return 1;
    for (int i = 0; i < count; ++i) {
        Pty pty;
        char name[256] = {};
        if (::openpty(&pty.master, &pty.slave, name, nullptr, nullptr) != 0) {
            std::perror("openpty");
            return 1;
        }
        ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
        ::fcntl(pty.master, F_SETFD, FD_CLOEXEC);
        ::fcntl(pty.slave, F_SETFD, FD_CLOEXEC);
        pty.path = name;
        pty.com = firstCom + i;
        resetLine(pty);
        std::fprintf(map, "COM%d %s\n", pty.com, name);
        g_ptys.push_back(pty);
    }
    std::fclose(map);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 64) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("listen");
        return 1;
    }
    // Written last, under its final name: the runner waits for this file, and then everything is up.
    const std::string portFile = argv[4];
    FILE *port = std::fopen((portFile + ".tmp").c_str(), "w");
    std::fprintf(port, "%d\n", ntohs(address.sin_port));
    std::fclose(port);
    std::rename((portFile + ".tmp").c_str(), portFile.c_str());

    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({listener, POLLIN, 0});
        for (const Client &c : g_clients)
            fds.push_back({c.fd, POLLIN, 0});
        const size_t firstPty = fds.size();
        for (const Pty &p : g_ptys)
            fds.push_back({p.master, static_cast<short>(p.stalled ? 0 : POLLIN), 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        // The line first: data the program wrote before a command is answered goes out before the
        // answer, so a test sees its frames and replies in the order they happened.
        for (size_t i = 0; i < g_ptys.size(); ++i) {
            if (fds[firstPty + i].revents & POLLIN)
                forward(g_ptys[i]);
        }
        for (size_t i = g_clients.size(); i-- > 0;) {
            if (!(fds[1 + i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            const ssize_t n = ::recv(g_clients[i].fd, buf, sizeof buf, 0);
            if (n <= 0) {
                drop(i);
                continue;
            }
            Client &client = g_clients[i];
            client.input.append(buf, static_cast<size_t>(n));
            size_t end;
            while ((end = client.input.find('\n')) != std::string::npos) {
                const std::string line = client.input.substr(0, end);
                client.input.erase(0, end + 1);
                if (client.pty && !client.pty->stalled)
                    forward(*client.pty);
                sendMessage(client.fd, 'R', handle(client, line));
            }
        }
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                const int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                g_clients.push_back({fd, {}, nullptr});
            }
        }
    }
}
