#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Replacing a small file's contents in one step, so that a crash, a kill or a full disk leaves
// either the old contents or the new, never a mix or a truncated file.
//
// The new contents go to a temporary file beside the target, named after the target and this
// process (temporaryPathFor()), which is flushed to the disk and then renamed over the target. A
// crash in the middle of a save can leave that one file behind; the next save by any program
// removes the leftovers of processes that are gone before it writes its own, so there is never
// more than one. Programs saving at the same time each write their own file; the last rename wins
// whole.
//
// A target that is a symbolic link is followed, as the system's own file calls follow it: the
// file it names is replaced, and the link stays a link.
namespace FileReplace {

// The file that a write to `path` lands in: `path` itself, or what its links lead to.
QString resolvedTarget(const QString &path);

// This process's temporary file for `target`: "<target>.<process id>.tmp".
QString temporaryPathFor(const QString &target, qint64 processId);

// Gives `path` the contents that `make` returns. False when `make` returns nothing or the contents
// could not be written in full; the target is then as it was.
bool replace(const QString &path, const std::function<std::optional<QByteArray>()> &make);

} // namespace FileReplace
