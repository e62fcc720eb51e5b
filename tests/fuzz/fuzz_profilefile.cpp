// libFuzzer entry: the settings file's invariants on every input (see profileinvariants.h).
// Built with -DLG_FUZZ=ON by clang; run by scripts/fuzz.sh.
#include "profileinvariants.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_profilefile";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv); // the temporary folders and the process id need one
    const QString failure =
        ProfileInvariants::check(QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "invariant broken: %s\n", qPrintable(failure));
        std::abort();
    }
    return 0;
}
