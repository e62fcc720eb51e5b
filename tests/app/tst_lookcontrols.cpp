// The gradient controls on their own: event rules, fades, the stored colour value.
#include "app/colorvalue.h"
#include "app/look.h"
#include "app/rbbutton.h"
#include "app/rbcheckbox.h"
#include "app/rbpanel.h"
#include "app/rbradiobutton.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

// Drives the gradient check box, radio button and push button on their own, with synthetic mouse
// and enter or leave events, and checks the order of their signals and state changes. The colour
// value tests convert a stored integer to a QColor and back without any widget. The fade tests
// read each control's own fade object: they send an event, look at the target state and duration
// at once, then let the event loop run until the fade reports that it is finished. Fades run only
// on a shown control, so those tests show a panel first and bring the control to rest.
class TstLookControls : public QObject
{
    Q_OBJECT

private slots:
    void colorValueToColor_data();
    void colorValueToColor();
    void colorValueRoundTrip_data();
    void colorValueRoundTrip();

    void checkBoxTogglesBeforeClicked();
    void checkBoxFromCodeRaisesNoClick();

    void radioClickRunsHandlerBeforeSelection();
    void radioRejectedClickKeepsSelection();
    void radioSelectionExcludesSiblingsOnly();
    void radioFromCodeRaisesNoClick();

    void buttonClickRaisesClicked();

    void fadeFollowsPointerAndButton_data();
    void fadeFollowsPointerAndButton();
    void fadeCutShortGoesOnToTheNewState();
    void fadeIsImmediateWhileHidden();
};

// The stored value has red in bits 0 to 7, green in 8 to 15 and blue in 16 to 23, the reverse of
// the usual #RRGGBB. For example 9478357 is 0x90A0D5, which reads as red D5, green A0, blue 90.
void TstLookControls::colorValueToColor_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QColor>("color");
    QTest::newRow("red in the lowest byte") << qint32(0x0000FF) << QColor(255, 0, 0);
    QTest::newRow("blue in the third byte") << qint32(0xFF0000) << QColor(0, 0, 255);
    QTest::newRow("P1Color default #D5A090") << qint32(9478357) << QColor(0xD5, 0xA0, 0x90);
    QTest::newRow("P2Color default #D5A0A0") << qint32(10526933) << QColor(0xD5, 0xA0, 0xA0);
    QTest::newRow("panel font #0000CE") << qint32(13500416) << QColor(0x00, 0x00, 0xCE);
    QTest::newRow("top byte set is ignored") << qint32(0x7F0000FF) << QColor(255, 0, 0);
    // As a signed 32-bit number this is negative. Only 00CE00 counts, so green is CE and the other
    // two are zero.
    QTest::newRow("negative uses its low bytes") << qint32(0xFF00CE00) << QColor(0, 0xCE, 0);
    QTest::newRow("minus one is white") << qint32(-1) << QColor(255, 255, 255);
}

void TstLookControls::colorValueToColor()
{
    QFETCH(qint32, value);
    QFETCH(QColor, color);
    QCOMPARE(ColorValue::toColor(value), color);
}

// The last two rows do not come back unchanged: the round trip keeps 24 bits, so 0x01ABCDEF
// returns as 0xABCDEF and -2 (0xFFFFFFFE) as 0xFFFFFE.
void TstLookControls::colorValueRoundTrip_data()
{
    QTest::addColumn<qint32>("value");
    QTest::newRow("black") << qint32(0);
    QTest::newRow("white") << qint32(0xFFFFFF);
    QTest::newRow("mixed bytes") << qint32(0x123456);
    QTest::newRow("top byte set") << qint32(0x01ABCDEF);
    QTest::newRow("negative") << qint32(-2);
}

void TstLookControls::colorValueRoundTrip()
{
    QFETCH(qint32, value);
    const qint32 stored = ColorValue::fromColor(ColorValue::toColor(value));
    // The mask is applied to the unsigned form, so that a negative value is cut by its bit
    // pattern.
    QCOMPARE(stored, qint32(quint32(value) & 0xFFFFFF));
    QVERIFY(stored >= 0); // what is written back never carries a top byte
}

// A clicked handler must read the new state, not the old one. The list records what isChecked()
// gave inside the handler, so two clicks on an unticked box have to leave true, then false.
void TstLookControls::checkBoxTogglesBeforeClicked()
{
    RbCheckBox box;
    box.resize(73, 17);
    QList<bool> seen;
    connect(&box, &RbCheckBox::clicked, &box, [&] { seen << box.isChecked(); });
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 8));
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(40, 8)); // on the caption
    QCOMPARE(seen, (QList<bool>{true, false}));
}

// Code may set the tick, when loading a state for instance, without running the handlers meant for
// the user's click.
void TstLookControls::checkBoxFromCodeRaisesNoClick()
{
    RbCheckBox box;
    QSignalSpy clicked(&box, &RbCheckBox::clicked);
    box.setChecked(true);
    box.setChecked(false);
    QCOMPARE(clicked.count(), 0);
}

// The opposite order to the check box: Click is emitted while the old selection still stands, and
// the selection moves only after the handler returns. That gap is what lets a handler refuse the
// click.
void TstLookControls::radioClickRunsHandlerBeforeSelection()
{
    RbPanel panel;
    // The panel owns both buttons, and sharing it as parent is also what makes them exclude each
    // other.
    auto *server = new RbRadioButton(&panel);
    auto *client = new RbRadioButton(&panel);
    server->setGeometry(8, 8, 65, 17);
    client->setGeometry(8, 24, 58, 17);
    client->setChecked(true);
    QList<QPair<bool, bool>> seen; // (server, client) as the handler saw them
    connect(server, &RbRadioButton::Click, &panel, [&] { seen << qMakePair(server->isChecked(), client->isChecked()); });
    QTest::mouseClick(server, Qt::LeftButton, {}, QPoint(8, 8));
    // Server was clicked while client was selected, so the handler must see server false and
    // client true, exactly once.
    QCOMPARE(seen, (QList<QPair<bool, bool>>{{false, true}}));
    QVERIFY(server->isChecked());
    QVERIFY(!client->isChecked());
}

// Calling rejectClick() on the sender from within its Click handler cancels the pending change:
// the clicked button stays unselected and its sibling keeps the selection.
void TstLookControls::radioRejectedClickKeepsSelection()
{
    RbPanel panel;
    auto *server = new RbRadioButton(&panel);
    auto *client = new RbRadioButton(&panel);
    client->setChecked(true);
    connect(server, &RbRadioButton::Click, &panel, [](RbRadioButton *sender) { sender->rejectClick(); });
    server->resize(65, 17);
    QTest::mouseClick(server, Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(!server->isChecked());
    QVERIFY(client->isChecked());
    // A rejection lasts for one click only.
    disconnect(server, &RbRadioButton::Click, nullptr, nullptr);
    QTest::mouseClick(server, Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(server->isChecked());
}

void TstLookControls::radioSelectionExcludesSiblingsOnly()
{
    RbPanel top;
    auto *a = new RbRadioButton(&top);
    auto *b = new RbRadioButton(&top);
    auto *inner = new RbPanel(&top);
    auto *c = new RbRadioButton(inner);
    // Selected first, so that selecting a and then b would clear it if the exclusion reached into
    // nested panels.
    c->setChecked(true);
    a->setChecked(true);
    b->setChecked(true);
    QVERIFY(!a->isChecked());
    QVERIFY(b->isChecked());
    QVERIFY(c->isChecked()); // another parent, another group
    // A second click on the selected button keeps it selected.
    b->resize(65, 17);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(b->isChecked());
}

// Selecting b also deselects a from code, and neither change may emit Click.
void TstLookControls::radioFromCodeRaisesNoClick()
{
    RbPanel panel;
    auto *a = new RbRadioButton(&panel);
    auto *b = new RbRadioButton(&panel);
    QSignalSpy clickA(a, &RbRadioButton::Click);
    QSignalSpy clickB(b, &RbRadioButton::Click);
    a->setChecked(true);
    b->setChecked(true);
    QCOMPARE(clickA.count() + clickB.count(), 0);
}

void TstLookControls::buttonClickRaisesClicked()
{
    RbButton button;
    button.resize(49, 17);
    QSignalSpy clicked(&button, &RbButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 8));
    QCOMPARE(clicked.count(), 1);
    // The button is a plain push button: a click leaves it neither checked nor held down.
    QVERIFY(!button.isChecked());
    QVERIFY(!button.isDown());
}

// Each kind fades between rest, hover and pressed, and the animation stops when the fade is done.
void TstLookControls::fadeFollowsPointerAndButton_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("button") << QStringLiteral("button");
    QTest::newRow("check box") << QStringLiteral("check");
    QTest::newRow("radio button") << QStringLiteral("radio");
}

void TstLookControls::fadeFollowsPointerAndButton()
{
    QFETCH(QString, kind);
    RbPanel panel;
    panel.resize(100, 40);
    QAbstractButton *control = nullptr;
    // The three types have fade() but QAbstractButton does not, so the pointer is taken while the
    // concrete type is known and the rest of the test is shared.
    const RbFade *fade = nullptr;
    if (kind == u"button") {
        auto *b = new RbButton(&panel);
        fade = &b->fade();
        control = b;
    } else if (kind == u"check") {
        auto *b = new RbCheckBox(&panel);
        fade = &b->fade();
        control = b;
    } else {
        auto *b = new RbRadioButton(&panel);
        fade = &b->fade();
        control = b;
    }
    control->setGeometry(8, 8, 60, 17);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    control->repaint();
    // Start at rest, whatever the pointer left behind from earlier tests.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(control, &leave);
    QTRY_VERIFY(!fade->isFading());
    QCOMPARE(fade->state(), Look::FaceState::Rest);

    // Call this straight after the event, before the event loop runs again: the fade must still be
    // under way, and the spy must be in place before it can finish.
    const auto expect = [&](Look::FaceState state, int duration) {
        QCOMPARE(fade->state(), state);
        QVERIFY(fade->isFading());
        QCOMPARE(fade->animation().duration(), duration);
        QSignalSpy finished(fade, &RbFade::finished);
        QVERIFY(finished.wait(2000));
        // Idle again: nothing left running, so an idle control costs nothing.
        QVERIFY(!fade->isFading());
        QCOMPARE(fade->animation().state(), QAbstractAnimation::Stopped);
    };

    // Sent by hand, so the result does not depend on where the real pointer is. The control sits
    // at (8, 8) in the panel, hence (5, 5) inside it is (13, 13) there.
    QEnterEvent enter(QPointF(5, 5), QPointF(13, 13), QPointF(13, 13));
    QApplication::sendEvent(control, &enter);
    expect(Look::FaceState::Hover, Look::kFadeHoverMs);
    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(5, 8));
    expect(Look::FaceState::Pressed, Look::kFadePressMs);
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(5, 8));
    // The pointer has not left, so a release goes back to Hover and not to Rest. Both directions
    // of a press use the press duration; entering and leaving use the hover duration.
    expect(Look::FaceState::Hover, Look::kFadePressMs);
    QApplication::sendEvent(control, &leave);
    expect(Look::FaceState::Rest, Look::kFadeHoverMs);
}

// A press in the middle of the hover fade must redirect the fade instead of waiting for it to end.
void TstLookControls::fadeCutShortGoesOnToTheNewState()
{
    RbPanel panel;
    panel.resize(100, 40);
    auto *button = new RbButton(&panel);
    button->setGeometry(8, 8, 49, 17);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    button->repaint();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QTRY_VERIFY(!button->fade().isFading());

    QEnterEvent enter(QPointF(5, 5), QPointF(13, 13), QPointF(13, 13));
    QApplication::sendEvent(button, &enter);
    QVERIFY(button->fade().isFading());
    button->repaint(); // a frame of the half-done fade
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 8));
    // The press takes over at once, with its own, shorter, fade.
    QCOMPARE(button->fade().state(), Look::FaceState::Pressed);
    QCOMPARE(button->fade().animation().duration(), Look::kFadePressMs);
    // Attached after the press, so it counts only what follows. Exactly one finish is expected:
    // the interrupted hover fade must not report an end of its own.
    QSignalSpy finished(&button->fade(), &RbFade::finished);
    QVERIFY(finished.wait(2000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(button->fade().animation().state(), QAbstractAnimation::Stopped);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 8));
}

// The button is never shown, so there is nothing to animate and each state is reached at once. No
// enter event is sent either, which is why the release ends at Rest and not at Hover.
void TstLookControls::fadeIsImmediateWhileHidden()
{
    RbButton button;
    button.resize(49, 17);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(button.fade().state(), Look::FaceState::Pressed);
    QVERIFY(!button.fade().isFading());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(button.fade().state(), Look::FaceState::Rest);
}

QTEST_MAIN(TstLookControls)
#include "tst_lookcontrols.moc"
