// The yardstick for the command line's start-up: a Qt Core program that opens a serial device and
// writes one byte, and nothing else.  bench_cli_minimal <device>
#include <QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 64;
    const int fd = ::open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 3;
    const char byte = 'm';
    const bool written = ::write(fd, &byte, 1) == 1;
    ::close(fd);
    return written ? 0 : 1;
}
