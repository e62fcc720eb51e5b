#include "widgets/timeedit.h"

#include "widgets/errorbox.h"


#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QValidator>

namespace {

// "9" an optional digit, "0" a required one, ":" the time separator.
constexpr QStringView kLayout = u"90:00";

bool isWindowSwitch(Qt::FocusReason reason)
{
    // The window (de)activated or a menu popped up: focus stays where it is within the window.
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Set while a field takes its focus back, so the control that had just received it does not
// validate itself in turn (two incomplete fields would otherwise hand the focus back and forth).
bool g_refocusing = false;

// Refuses every change that does not come through the mask's own key handling (context menu,
// drag and drop, undo): the text always keeps its five positions.
class LayoutValidator final : public QValidator
{
public:
    LayoutValidator(QChar separator, QObject *parent)
        : QValidator(parent)
        , m_separator(separator)
    {
    }

    State validate(QString &input, int &) const override
    {
        if (input.size() != kLayout.size())
            return Invalid;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const bool literal = kLayout[i] == u':';
            const QChar c = input[i];
            if (literal ? c != m_separator : !isAsciiDigit(c) && c != TimeEdit::kBlank)
                return Invalid;
        }
        return Acceptable;
    }

private:
    QChar m_separator;
};

} // namespace

TimeEdit::TimeEdit(QChar separator, QWidget *parent)
    : QLineEdit(parent)
    , m_separator(separator)
{
    setValidator(new LayoutValidator(m_separator, this));
    setMaskedText(QStringLiteral("00:00"));
    m_oldValue = text();
    // Text set from code goes through the mask too, so "00:00" becomes "00.00" where the time
    // separator is a dot and no text can break the five positions.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &now) {
        QString copy = now;
        int cursor = 0;
        if (validator()->validate(copy, cursor) != QValidator::Acceptable)
            setMaskedText(now);
    });
}

bool TimeEdit::isLiteral(int position) const
{
    return kLayout[position] == u':';
}

bool TimeEdit::isRequired(int position) const
{
    return kLayout[position] == u'0';
}

QString TimeEdit::maskedText() const
{
    QString t = text();
    t.replace(kBlank, u' ');
    return t;
}

void TimeEdit::setMaskedText(const QString &input)
{
    // Digits go where digits go, anything else is a blank. A text with a separator (the field's
    // own or another sign) is split there: the hour lines up against the separator, so "7:30" is
    // " 7:30" (the mask's "!"), and the minutes follow it. A text without one fills the digit
    // positions in order.
    qsizetype split = -1;
    for (qsizetype i = 0; i < input.size() && split < 0; ++i) {
        const QChar c = input[i];
        if (c == m_separator || ((c.isPunct() || c.isSymbol()) && c != kBlank))
            split = i;
    }
    QString digits;
    if (split >= 0) {
        digits = input.left(split).right(2).rightJustified(2, kBlank) + input.mid(split + 1, 2).leftJustified(2, kBlank);
    } else {
        digits = input.left(4).leftJustified(4, kBlank);
    }

    QString t(kLayout.size(), kBlank);
    qsizetype next = 0;
    for (int i = 0; i < kLayout.size(); ++i) {
        if (isLiteral(i)) {
            t[i] = m_separator;
            continue;
        }
        const QChar c = digits[next++];
        if (isAsciiDigit(c))
            t[i] = c;
    }
    setText(t);
    setModified(false);
}

bool TimeEdit::isComplete() const
{
    return firstBlankRequired() < 0;
}

int TimeEdit::firstBlankRequired() const
{
    const QString t = text();
    for (int i = 0; i < kLayout.size(); ++i) {
        if (isRequired(i) && (i >= t.size() || t[i] == kBlank))
            return i;
    }
    return -1;
}

// ---- Editing ----------------------------------------------------------------------------------

int TimeEdit::blankSelection(QString &t) const
{
    const int start = selectionStart();
    const int end = start + selectedText().size();
    for (int i = start; i < end && i < t.size(); ++i) {
        if (!isLiteral(i))
            t[i] = kBlank;
    }
    return start;
}

void TimeEdit::apply(const QString &t, int cursor)
{
    if (t == text()) {
        setCursorPosition(cursor);
        return;
    }
    setText(t);
    setModified(true);
    setCursorPosition(cursor);
}

bool TimeEdit::typeChar(QChar c)
{
    const int size = int(kLayout.size());
    int pos = hasSelectedText() ? selectionStart() : cursorPosition();

    if (c == m_separator) {
        // Typing the separator moves past it, leaving the positions in between as they are; right
        // after it (where the cursor lands after the hour) it changes nothing.
        if (pos > 0 && isLiteral(pos - 1) && !hasSelectedText())
            return true;
        for (int i = pos; i < size; ++i) {
            if (isLiteral(i)) {
                setCursorPosition(i + 1);
                return true;
            }
        }
        return false;
    }
    if (!isAsciiDigit(c))
        return false;
    while (pos < size && isLiteral(pos))
        ++pos;
    if (pos >= size)
        return false;

    QString t = text();
    if (hasSelectedText())
        blankSelection(t);
    t[pos] = c;
    ++pos;
    while (pos < size && isLiteral(pos))
        ++pos;
    apply(t, pos);
    return true;
}

void TimeEdit::clearBack()
{
    QString t = text();
    if (hasSelectedText()) {
        const int start = blankSelection(t);
        apply(t, start);
        return;
    }
    int pos = cursorPosition() - 1;
    while (pos >= 0 && isLiteral(pos))
        --pos;
    if (pos < 0)
        return;
    t[pos] = kBlank;
    apply(t, pos);
}

void TimeEdit::clearForward()
{
    QString t = text();
    if (hasSelectedText()) {
        const int start = blankSelection(t);
        apply(t, start);
        return;
    }
    const int cursor = cursorPosition();
    int pos = cursor;
    while (pos < t.size() && isLiteral(pos))
        ++pos;
    if (pos >= t.size())
        return;
    t[pos] = kBlank;
    apply(t, cursor);
}

void TimeEdit::cutSelection()
{
    if (!hasSelectedText())
        return;
    copy();
    clearForward();
}

void TimeEdit::paste()
{
    const QString clip = QApplication::clipboard()->text();
    for (const QChar c : clip) {
        if (!typeChar(c)) {
            beep();
            return;
        }
    }
}

void TimeEdit::restore()
{
    setText(m_oldValue);
    setModified(false);
    setCursorPosition(0);
}

void TimeEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        if (!isModified()) {
            event->ignore();
            return;
        }
        restore();
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (isModified() && !isComplete()) {
            setCursorPosition(firstBlankRequired());
            reportInvalid();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Backspace) {
        clearBack();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Delete) || (key == Qt::Key_Delete && event->modifiers() == Qt::NoModifier)) {
        clearForward();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cutSelection();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        event->accept();
        return;
    }

    // Moving and selecting are the line edit's business; they never change the text.
    static const QKeySequence::StandardKey kPassed[] = {
        QKeySequence::MoveToNextChar,       QKeySequence::MoveToPreviousChar,  QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,   QKeySequence::MoveToStartOfLine,   QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToStartOfBlock,   QKeySequence::MoveToEndOfBlock,    QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument,  QKeySequence::SelectNextChar,      QKeySequence::SelectPreviousChar,
        QKeySequence::SelectNextWord,       QKeySequence::SelectPreviousWord,  QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine,      QKeySequence::SelectStartOfBlock,  QKeySequence::SelectEndOfBlock,
        QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument, QKeySequence::SelectAll,
        QKeySequence::Copy,
    };
    for (const auto standard : kPassed) {
        if (event->matches(standard)) {
            QLineEdit::keyPressEvent(event);
            return;
        }
    }

    const QString typed = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
    if (!typed.isEmpty() && !command && typed.front().isPrint()) {
        for (const QChar c : typed) {
            if (!typeChar(c)) {
                beep();
                break;
            }
        }
        event->accept();
        return;
    }
    // Any other key (undo, word deletion, function keys...) must not reach the line edit's own
    // editing; the window may still use it.
    event->ignore();
}

void TimeEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Composed text arrives here instead of as key presses; it is typed like keys. Pre-edit text
    // has no place in a five-position field.
    for (const QChar c : event->commitString()) {
        if (!typeChar(c)) {
            beep();
            break;
        }
    }
    event->accept();
}

// ---- Entering and leaving ---------------------------------------------------------------------

void TimeEdit::focusInEvent(QFocusEvent *event)
{
    if (!m_reEntering && !isWindowSwitch(event->reason())) {
        m_oldValue = text();
        setModified(false);
    }
    m_reEntering = false;
    QLineEdit::focusInEvent(event);
}

void TimeEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (isWindowSwitch(event->reason()) || g_refocusing || !isModified() || isComplete())
        return;
    // Not from inside the focus change: the control that is receiving the focus must get it
    // before it can be taken back.
    QTimer::singleShot(0, this, &TimeEdit::refuseExit);
}

void TimeEdit::refuseExit()
{
    // A field whose page was switched away is not being left for another control: it cannot take
    // the focus back, and complaining would repeat each time the new page's controls pass the
    // focus around. It keeps its text; an incomplete time never fires.
    if (!isModified() || isComplete() || !isVisible() || !isEnabled())
        return;
    m_reEntering = true;
    g_refocusing = true;
    setFocus(Qt::OtherFocusReason);
    g_refocusing = false;
    m_reEntering = false;
    setCursorPosition(firstBlankRequired());
    reportInvalid();
}

void TimeEdit::beep()
{
    QApplication::beep();
    emit beeped();
}

void TimeEdit::reportInvalid()
{
    beep();
    ErrorBox::show(kInvalidInput, this);
}
