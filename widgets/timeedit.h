#pragma once

#include <QLineEdit>

// Masked edit box for a time of day, as the edit mask "!90:00;1;" describes it: five positions,
// an optional digit (tens of the hour), a required digit, the time separator (a fixed character),
// and two required digits. The separator is kept in the text.
//
// Editing overwrites: a digit replaces the position under the cursor and the cursor moves on,
// jumping over the separator; Backspace and Delete clear a position to blank instead of closing
// the gap; typing over a selection blanks it first. Only the digits 0 to 9 go into a position (in
// any combination, so 99:99 is possible); anything else beeps. A blank shows as "_".
//
// Leaving a field that was changed since it was entered (focus moving to another control of the
// window, or Enter) while a required position is blank beeps, keeps the focus and reports
// kInvalidInput in the error box; Escape puts back the text the field had when it was entered.
// Switching to another window is not leaving: the field is checked when focus moves inside the
// window, as users of such masks expect.
class TimeEdit : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr QChar kBlank = u'_';
    static inline const QString kInvalidInput =
        QStringLiteral("Invalid input value.  Use escape key to abandon changes");

    // `separator` is the user's time separator, the character between hours and minutes.
    explicit TimeEdit(QChar separator, QWidget *parent = nullptr);

    // The text as the schedule reads it: the separator in place and a space for every blank
    // position (" 7:30" when the hour's tens were left empty).
    QString maskedText() const;
    // Sets the text from code: digits where digits go, anything else a blank, the separator always
    // the field's own; a short hour lines up against the separator ("7:30" is " 7:30"). The field
    // counts as unchanged afterwards.
    // QLineEdit::setText() ends up here as well when its text does not fit the mask.
    void setMaskedText(const QString &text);

    QChar separator() const { return m_separator; }
    // Every required position holds a digit.
    bool isComplete() const;

signals:
    // Emitted with every beep (a refused key, or leaving an incomplete field).
    void beeped();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool isLiteral(int position) const;
    bool isRequired(int position) const;
    int firstBlankRequired() const;
    bool typeChar(QChar c);
    void clearBack();
    void clearForward();
    void cutSelection();
    void paste();
    // Blanks every position of the selection; returns its start.
    int blankSelection(QString &text) const;
    void apply(const QString &text, int cursor);
    void restore();
    void beep();
    void refuseExit();
    void reportInvalid();

    QChar m_separator;
    QString m_oldValue;
    bool m_reEntering = false;
};
