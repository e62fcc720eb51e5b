#pragma once

#include <QString>

#include <functional>

class QWidget;

// The application's one error box: title "LG", an error icon, an OK button, and the error's text
// with a full stop added when its last character sorts after ".".
//
// Qt does not carry exceptions through its event loop, so a handler that fails reports here and
// returns; only that handler is abandoned. Boxes never stack: an error raised while a box is open
// (a socket error arriving during the modal loop, say) is folded into one box shown after it.
namespace ErrorBox {

QString finalText(const QString &text);

// Shows the box (modal) or, when one is already open, folds `text` into the next one.
void show(const QString &text, QWidget *parent = nullptr);

// Tests replace the modal box with a recorder; an empty function restores the real box.
using Presenter = std::function<void(const QString &finalText)>;
void setPresenter(Presenter presenter);

} // namespace ErrorBox
