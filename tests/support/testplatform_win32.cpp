/*
 * Answers the same questions for Windows, where much of what the tests ask for has no counterpart
 * and is declined with false, an empty path or a fixed reason. Real work remains in the process
 * figures, the system's error texts, the named pipe that stands in for a fifo, and the check of a
 * pipe's access list. Where Wine behaves differently from Windows, underWine() decides at run
 * time, so one build serves both.
 */
#include "testplatform.h"

#include <QAtomicInt>
#include <QCoreApplication>

#include <QProcess>

#include <windows.h>

#include <aclapi.h>

#include <tlhelp32.h>

#include <vector>

namespace TestPlatform {

bool writesReadOnlyFiles()
{
    return false;
}

namespace {

// Wine's own entry point in its ntdll tells it from Windows.
bool underWine()
{
    // ntdll is loaded in every process, so its handle is merely looked up and needs no release.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

} // namespace

bool canActAsOrdinaryUser()
{
    return false;
}

bool giveToOrdinaryUser(const QString &)
{
    return false;
}

bool becomeOrdinaryUser()
{
    return false;
}

QString fullDevicePath()
{
    return {};
}

ScratchFileSystem::ScratchFileSystem(qint64)
    : m_whyNot(QStringLiteral("Windows gives a process no file system of its own to fill up, nor folders that refuse root"))
{
}

ScratchFileSystem::~ScratchFileSystem() = default;

bool ScratchFileSystem::setReadOnly(bool)
{
    return false;
}

bool secondPortOpenIsRefused()
{
    return !underWine();
}

bool refusalIsReportedAfterConnect()
{
    return !underWine();
}

void raiseDescriptorLimit()
{
}

DescriptorShortage::DescriptorShortage() = default;

DescriptorShortage::~DescriptorShortage() = default;

std::chrono::milliseconds processCpuTime()
{
    // GetProcessTimes insists on all four outputs, though the start and exit times go unused.
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user))
        return {};
    // Both in units of 100 ns.
    const auto ticks = [](const FILETIME &t) { return (quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // 10000 ticks make a millisecond. Adding before dividing keeps the remainders together: 15000
    // and 16000 ticks give 3 ms, not 1 + 1.
    return std::chrono::milliseconds((ticks(kernel) + ticks(user)) / 10000);
}

int threadCount()
{
    // The thread snapshot covers the whole system whatever process id is passed, hence the
    // comparison with the owner below. A failed snapshot gives -1, which no real count can be.
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    const DWORD self = ::GetCurrentProcessId();
    int count = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self)
            ++count;
    }
    ::CloseHandle(snapshot);
    return count;
}

bool localSocketsArePaths()
{
    return false;
}

bool leaveStaleLocalSocket(const QString &)
{
    return false;
}

bool sendSignal(qint64, const QByteArray &)
{
    return false;
}

QString socketErrorWords(int code)
{
    // The message table's sentence as the box quotes it: trimmed and without its full stop. Wine has
    // no sentence for some numbers; the box then says so in words of its own.
    wchar_t buffer[512] = {};
    // IGNORE_INSERTS leaves placeholders such as %1 in the text, as there are no arguments to fill
    // them. A failure returns length 0 and so ends as "Unknown error".
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                          static_cast<DWORD>(code), 0, buffer, 512, nullptr);
    // System messages end in a line break, which has to go before the full stop can be found at
    // the end.
    QString text = QString::fromWCharArray(buffer, static_cast<qsizetype>(length)).trimmed();
    if (text.endsWith(u'.'))
        text.chop(1);
    return text.isEmpty() ? QStringLiteral("Unknown error") : text;
}

Fifo::Fifo(const QString &)
{
    // Named pipes live in a namespace of their own, not in a folder.
    static QAtomicInt serial;
    // The process id keeps parallel test runs apart and the serial number the pipes within one
    // run: process 4242 starts with lg-remote-test-4242-0.
    const QString path = QStringLiteral("\\\\.\\pipe\\lg-remote-test-%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(serial.fetchAndAddRelaxed(1));
    // A single instance, so one client at a time. The pipe exists as long as its handle is open,
    // which is why the handle is kept until the destructor.
    const HANDLE pipe = ::CreateNamedPipeW(reinterpret_cast<const wchar_t *>(path.utf16()), PIPE_ACCESS_DUPLEX,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return;
    m_handle = reinterpret_cast<qintptr>(pipe);
    m_path = path;
}

Fifo::~Fifo()
{
    // -1 is INVALID_HANDLE_VALUE as a number. The constructor leaves m_handle untouched on
    // failure, so this relies on -1 as its initial value.
    if (m_handle != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

bool privateLocalSocketNames()
{
    return false;
}

bool runAsAnotherUser(QProcess &)
{
    return false;
}

// No value means that the pipe could not be opened or its access list not read; false means that
// the list was read but does not prove the pipe to be this user's alone.
std::optional<bool> pipeAdmitsThisUserAlone(const QString &name)
{
    const std::wstring path = (QStringLiteral("\\\\.\\pipe\\") + name).toStdWString();
    // READ_CONTROL is the right to read the access list. The open also counts as a client
    // connection and takes up a pipe instance until the handle is closed.
    HANDLE pipe = ::CreateFileW(path.c_str(), READ_CONTROL | GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return std::nullopt;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // dacl points into descriptor, so the descriptor is freed after the loop, while the pipe
    // handle can go at once.
    const DWORD read = ::GetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &descriptor);
    ::CloseHandle(pipe);
    if (read != ERROR_SUCCESS)
        return std::nullopt;
    // This process's user.
    HANDLE token = nullptr;
    DWORD size = 0;
    std::vector<char> user;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        // The first call just reports the size needed. The buffer holds the structure and the SID
        // it points to, so it has to live as long as self is used.
        user.resize(size ? size : 1);
        if (!::GetTokenInformation(token, TokenUser, user.data(), size, &size))
            user.clear();
        ::CloseHandle(token);
    }
    // No access list at all admits everyone; an empty one nobody.
    bool alone = dacl != nullptr && !user.empty() && dacl->AceCount > 0;
    const PSID self = user.empty() ? nullptr : reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid;
    // Stops at the first entry that fails. Deny someone, then allow this user: true. Allow this
    // user, then allow Everyone: false at the second entry.
    for (DWORD i = 0; alone && i < dacl->AceCount; ++i) {
        void *ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) {
            alone = false;
            break;
        }
        const auto *header = static_cast<ACE_HEADER *>(ace);
        // Entries that deny take nothing from the question; every one that allows must be this user's.
        if (header->AceType == ACCESS_DENIED_ACE_TYPE)
            continue;
        // The type is compared first because SidStart is read by the layout of a plain allow
        // entry; other kinds of entry count as a no.
        alone = header->AceType == ACCESS_ALLOWED_ACE_TYPE
                && ::EqualSid(reinterpret_cast<PSID>(&static_cast<ACCESS_ALLOWED_ACE *>(ace)->SidStart), self);
    }
    ::LocalFree(descriptor);
    return alone;
}

} // namespace TestPlatform
