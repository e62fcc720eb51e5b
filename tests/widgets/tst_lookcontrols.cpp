// The gradient controls on their own: event rules and fades.
#include "widgets/look.h"
#include "widgets/gradientbutton.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/roundedpanel.h"
#include "widgets/gradientradiobutton.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

// Drives the gradient check box, radio buttons and push button with synthetic mouse, enter and
// leave events and checks what they emit, in which order, and how their faces fade. The click
// tests read the state from inside the signal handler, which is how they tell whether the change
// comes before or after the signal. The tests that wait for a fade first show their panel, because
// a hidden control switches face with no animation. Each test builds its own widgets, so none
// relies on another having run.
class TstLookControls : public QObject
{
    Q_OBJECT

private slots:
    void checkBoxTogglesBeforeClicked();
    void checkBoxFromCodeRaisesNoClick();

    void radioClickRunsHandlerBeforeSelection();
    void radioRejectedClickKeepsSelection();
    void radioSelectionExcludesSiblingsOnly();
    void radioFromCodeRaisesNoClick();

    void buttonClickRaisesClicked();

    // Qt Test calls this slot for the rows of the test with the same name less "_data"; it is not
    // run as a test itself.
    void fadeFollowsPointerAndButton_data();
    void fadeFollowsPointerAndButton();
    void fadeCutShortGoesOnToTheNewState();
    void fadeIsImmediateWhileHidden();
};

// The handler records isChecked() at the moment of the signal: true, then false, proves that the
// new state is already in place when clicked is emitted. If the signal came first, the list would
// read false, true.
void TstLookControls::checkBoxTogglesBeforeClicked()
{
    GradientCheckBox box;
    box.resize(73, 17);
    QList<bool> seen;
    connect(&box, &GradientCheckBox::clicked, &box, [&] { seen << box.isChecked(); });
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 8));
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(40, 8)); // on the caption
    QCOMPARE(seen, (QList<bool>{true, false}));
}

// setChecked() changes the state without clicked, so code that loads a value into the box does not
// set off the user's handler.
void TstLookControls::checkBoxFromCodeRaisesNoClick()
{
    GradientCheckBox box;
    QSignalSpy clicked(&box, &GradientCheckBox::clicked);
    box.setChecked(true);
    box.setChecked(false);
    QCOMPARE(clicked.count(), 0);
}

// The reverse of the check box: selecting is emitted while the old choice still stands, so the
// handler sees (false, true), and only after it returns do the two buttons swap. That order is
// what lets a handler refuse the click.
void TstLookControls::radioClickRunsHandlerBeforeSelection()
{
    RoundedPanel panel;
    // The panel is the parent and deletes both buttons when it leaves scope.
    auto *server = new GradientRadioButton(&panel);
    auto *client = new GradientRadioButton(&panel);
    server->setGeometry(8, 8, 65, 17);
    client->setGeometry(8, 24, 58, 17);
    client->setChecked(true);
    QList<QPair<bool, bool>> seen; // (server, client) as the handler saw them
    connect(server, &GradientRadioButton::selecting, &panel, [&] { seen << qMakePair(server->isChecked(), client->isChecked()); });
    QTest::mouseClick(server, Qt::LeftButton, {}, QPoint(8, 8));
    QCOMPARE(seen, (QList<QPair<bool, bool>>{{false, true}}));
    QVERIFY(server->isChecked());
    QVERIFY(!client->isChecked());
}

// refuseSelection() is called from within the selecting handler, before the selection moves. The
// clicked button then stays unchecked and its sibling is not cleared.
void TstLookControls::radioRejectedClickKeepsSelection()
{
    RoundedPanel panel;
    auto *server = new GradientRadioButton(&panel);
    auto *client = new GradientRadioButton(&panel);
    client->setChecked(true);
    connect(server, &GradientRadioButton::selecting, &panel, [server] { server->refuseSelection(); });
    server->resize(65, 17);
    QTest::mouseClick(server, Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(!server->isChecked());
    QVERIFY(client->isChecked());
    // A rejection lasts for one click only.
    disconnect(server, &GradientRadioButton::selecting, nullptr, nullptr);
    QTest::mouseClick(server, Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(server->isChecked());
}

// Exclusion goes by direct parent: a and b share top, so checking b clears a, while c sits in the
// nested panel and keeps its check through both changes.
void TstLookControls::radioSelectionExcludesSiblingsOnly()
{
    RoundedPanel top;
    auto *a = new GradientRadioButton(&top);
    auto *b = new GradientRadioButton(&top);
    auto *inner = new RoundedPanel(&top);
    auto *c = new GradientRadioButton(inner);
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

void TstLookControls::radioFromCodeRaisesNoClick()
{
    RoundedPanel panel;
    auto *a = new GradientRadioButton(&panel);
    auto *b = new GradientRadioButton(&panel);
    QSignalSpy clickA(a, &GradientRadioButton::selecting);
    QSignalSpy clickB(b, &GradientRadioButton::selecting);
    a->setChecked(true);
    b->setChecked(true);
    // Neither count can be negative, so a sum of zero means that neither button emitted.
    QCOMPARE(clickA.count() + clickB.count(), 0);
}

// One press and release give exactly one clicked, and the button ends neither checked nor held
// down, so a click leaves no lasting state.
void TstLookControls::buttonClickRaisesClicked()
{
    GradientButton button;
    button.resize(49, 17);
    QSignalSpy clicked(&button, &GradientButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 8));
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!button.isChecked());
    QVERIFY(!button.isDown());
}

// Each kind fades between rest, hover and pressed, and the animation stops when the fade is done.
void TstLookControls::fadeFollowsPointerAndButton_data()
{
    // The column's name and type must match the QFETCH in the test, which runs in full once for
    // each row.
    QTest::addColumn<QString>("kind");
    QTest::newRow("button") << QStringLiteral("button");
    QTest::newRow("check box") << QStringLiteral("check");
    QTest::newRow("radio button") << QStringLiteral("radio");
}

void TstLookControls::fadeFollowsPointerAndButton()
{
    QFETCH(QString, kind);
    RoundedPanel panel;
    panel.resize(100, 40);
    // fade() is reached through the concrete class, so each branch keeps the fade beside a base
    // pointer that the shared steps below can use for events and geometry.
    QAbstractButton *control = nullptr;
    const FaceFade *fade = nullptr;
    if (kind == u"button") {
        auto *b = new GradientButton(&panel);
        fade = &b->fade();
        control = b;
    } else if (kind == u"check") {
        auto *b = new GradientCheckBox(&panel);
        fade = &b->fade();
        control = b;
    } else {
        auto *b = new GradientRadioButton(&panel);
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

    // A failed check in here returns from the lambda only, so the test goes on to its next step
    // with the failure recorded. The spy can be made after the event was sent because the
    // animation advances in the event loop, which does not run until wait().
    const auto expect = [&](Look::FaceState state, int duration) {
        QCOMPARE(fade->state(), state);
        QVERIFY(fade->isFading());
        QCOMPARE(fade->animation().duration(), duration);
        QSignalSpy finished(fade, &FaceFade::finished);
        QVERIFY(finished.wait(2000));
        // Idle again: nothing left running, so an idle control costs nothing.
        QVERIFY(!fade->isFading());
        QCOMPARE(fade->animation().state(), QAbstractAnimation::Stopped);
    };

    // Local (5, 5) in a control placed at (8, 8) is (13, 13) in the panel; the same point serves
    // as the global position.
    QEnterEvent enter(QPointF(5, 5), QPointF(13, 13), QPointF(13, 13));
    QApplication::sendEvent(control, &enter);
    expect(Look::FaceState::Hover, Look::kFadeHoverMs);
    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(5, 8));
    expect(Look::FaceState::Pressed, Look::kFadePressMs);
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(5, 8));
    // The pointer is still over the control, so the release goes back to Hover and not to Rest. It
    // takes the press duration, while entering and leaving take the hover duration.
    expect(Look::FaceState::Hover, Look::kFadePressMs);
    QApplication::sendEvent(control, &leave);
    expect(Look::FaceState::Rest, Look::kFadeHoverMs);
}

// A press arrives while the hover fade is still running. The new state and duration must apply at
// once, without waiting for the first fade to end.
void TstLookControls::fadeCutShortGoesOnToTheNewState()
{
    RoundedPanel panel;
    panel.resize(100, 40);
    auto *button = new GradientButton(&panel);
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
    // Made after the press, so the single finished it counts belongs to the press fade; a second
    // one would mean that the interrupted hover fade also reported its end.
    QSignalSpy finished(&button->fade(), &FaceFade::finished);
    QVERIFY(finished.wait(2000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(button->fade().animation().state(), QAbstractAnimation::Stopped);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 8));
}

// The button is never shown, so each state is reached with no fade running. No enter event was
// sent either, and the release ends at Rest where the shown control above, once entered, ends at
// Hover.
void TstLookControls::fadeIsImmediateWhileHidden()
{
    GradientButton button;
    button.resize(49, 17);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(button.fade().state(), Look::FaceState::Pressed);
    QVERIFY(!button.fade().isFading());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(button.fade().state(), Look::FaceState::Rest);
}

// Widgets need a QApplication, which this main function creates before it runs the private slots.
QTEST_MAIN(TstLookControls)
#include "tst_lookcontrols.moc"
