#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

// The application's one error box: title "LG", an error icon, an OK button, and the error's text
// with a full stop added when its last character sorts after ".".
//
// The box is application-modal but nobody waits for it: show() returns at once, so the handler
// that failed ends there and no other handler ever runs inside it (a modal loop would let ticks,
// clicks and socket reads run in the middle of the caller). Boxes never stack: an error raised
// while a box is open (a socket error, say) is folded into one box shown after it, which lists at
// most 20 distinct texts, each with how often it came, then "... and N more errors": an open box
// costs the same memory after twenty errors as after twenty thousand.
namespace ErrorBox {

QString finalText(const QString &text);

// Shows the box, or folds `text` into the next one while a box is open.
void show(const QString &text, QWidget *parent = nullptr);
// The same, and `dismissed` runs once the user has closed every box, this one included. As with a
// connection, the callback belongs to `context`: when `context` is destroyed first (a window that
// goes away while its box is open), the callback is dropped and never runs.
void show(const QString &text, QWidget *parent, const QObject *context, std::function<void()> dismissed);

// True while a box is on the screen.
bool isOpen();

// What the box after the open one will say, from the errors raised meanwhile; empty when none.
QString waitingText();

// Test seam: a presenter receives each box's final text instead of a box being shown, and the box
// counts as dismissed at once. An empty function restores the real box.
using Presenter = std::function<void(const QString &finalText)>;
void setPresenter(Presenter presenter);

} // namespace ErrorBox
