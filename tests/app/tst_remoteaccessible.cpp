// What a screen reader finds in the window: the remote picture as 42 buttons in the key table's
// order whose press sends what a click sends, a name for every other control, tooltips on the keys.
#include "windowfixture.h"

#include "remote/keytable.h"
#include "widgets/gradientbutton.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/gradientradiobutton.h"
#include "widgets/pagecontrol.h"
#include "widgets/picturecontrol.h"
#include "widgets/timeedit.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <QToolTip>

namespace {

// Asks Qt for the object's accessibility interface. Qt keeps these in its own cache, so callers
// use the pointer and do not delete it; null means that Qt knows no interface for the object.
QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Midpoint of the key's bounds, in the picture's coordinates, with integer division dropping a
// half. Digit 1 has the bounds x 11 to 36 and y 402 to 425, so the result is (47 / 2, 827 / 2) =
// (23, 413). The bounds themselves lie outside the key, but the midpoint is well inside.
QPoint centre(const KeyTable::Key &key)
{
    return {(key.xLow + key.xHigh) / 2, (key.yLow + key.yHigh) / 2};
}

// Plays a left click as three events handed straight to the widget: a move to the point, the press
// and the release. sendEvent() returns after the widget has handled the event, and the window
// system takes no part, so this also works on a window that was not shown.
void click(QWidget *w, QPoint pos)
{
    for (const auto type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // A move is caused by no button, so it carries NoButton; press and release name the left
        // one. The held set gives the state after the event: the left button is in it for the
        // press and already gone from it for the release.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

// A string_view need not end in a zero byte, so its length is passed along with the pointer.
QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

// Qt Test runs the private slots as test functions and calls one again for each row that the slot
// of the same name ending in _data supplies. Every test function builds its own fixture and
// window, so mode, page and port text set by one test do not reach the next.
class TestRemoteAccessible : public QObject
{
    Q_OBJECT
private slots:
    void pictureIsAGroupOfButtons();
    void buttonsNamedInTableOrder_data();
    void buttonsNamedInTableOrder();
    void buttonsAreWhereTheKeysAre();
    void pressActionSendsWhatAClickSends_data();
    void pressActionSendsWhatAClickSends();
    void pressActionInClientModeGoesToTheServer();
    void everyControlHasAName_data();
    void everyControlHasAName();
    void noNamedControlIsLeftUnspoken();
    void radioButtonsAreRadioButtons();
    void toolTipNamesTheKeyAndItsKeyboardKey_data();
    void toolTipNamesTheKeyAndItsKeyboardKey();
    void portFieldWholeTextAndName();
};

// Walks the tree both ways: down by child() and indexOfChild(), up by parent(). A screen reader
// uses both directions, and a button whose parent is not the group would cut it off from the rest
// of the window.
void TestRemoteAccessible::pictureIsAGroupOfButtons()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    QAccessibleInterface *group = accessible(remotePicture(w));
    QVERIFY(group);
    QCOMPARE(group->role(), QAccessible::Grouping);
    QCOMPARE(group->text(QAccessible::Name), QStringLiteral("Remote control"));
    // The number is written out instead of taken from KeyTable, so a key added to or removed from
    // the group shows up here.
    QCOMPARE(group->childCount(), 42);
    for (int i = 0; i < group->childCount(); ++i) {
        QAccessibleInterface *button = group->child(i);
        // A failed QVERIFY leaves the function, which keeps the lines below from following a null
        // pointer.
        QVERIFY(button && button->isValid());
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->parent(), group);
        QCOMPARE(group->indexOfChild(button), i);
        QCOMPARE(group->child(i), button); // the same button each time a reader asks
        QVERIFY(button->actionInterface());
        QCOMPARE(button->actionInterface()->actionNames(), QStringList(QAccessibleActionInterface::pressAction()));
        // The parent a reader walks up to is the picture's own interface, found from the widget.
        QCOMPARE(QAccessible::uniqueId(button->parent()), QAccessible::uniqueId(group));
    }
    // Children are numbered 0 to 41. One past the end and a negative index must both give null,
    // not a neighbouring button.
    QVERIFY(!group->child(42));
    QVERIFY(!group->child(-1));
    // Found from the window down, as a reader walks the tree.
    QAccessibleInterface *page = accessible(remotePanel(w));
    // indexOfChild() gives -1 for an interface that is not a child, so 0 or more means the panel
    // really lists the picture among its children.
    QVERIFY(page->indexOfChild(group) >= 0);
}

// The index is the key's place in the table, counted from 0. The nine digits 1 to 9 take 0 to 8,
// which puts "Digit 0" at 9. An empty keyboardKey stands for a button that no keyboard key
// presses.
void TestRemoteAccessible::buttonsNamedInTableOrder_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("keyboardKey");
    QTest::newRow("first") << 0 << "Digit 1"
                           << "";
    QTest::newRow("digit 0 after 9") << 9 << "Digit 0"
                                     << "";
    QTest::newRow("power, no keyboard key") << 11 << "Power"
                                            << "";
    QTest::newRow("up") << 18 << "Up"
                        << "Up arrow";
    QTest::newRow("OK") << 22 << "OK"
                        << "Enter";
    QTest::newRow("return") << 23 << "Return"
                            << "Backspace";
    QTest::newRow("volume up") << 26 << "Volume up"
                               << "+";
    QTest::newRow("programme up") << 28 << "Programme up"
                                  << "Page Up";
    QTest::newRow("mute") << 31 << "Mute"
                          << "Mute key";
    QTest::newRow("red") << 34 << "Red"
                         << "F1";
    QTest::newRow("blue") << 37 << "Blue"
                          << "F4";
    QTest::newRow("last") << 41 << "SimpLink"
                          << "";
}

// Checks names twice. The loop holds the whole group against the table's labels, which would still
// pass if the table itself were reordered; the row's literal name then pins one index to one key.
void TestRemoteAccessible::buttonsNamedInTableOrder()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, keyboardKey);
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    QAccessibleInterface *group = accessible(remotePicture(w));
    for (int i = 0; i < KeyTable::kKeyCount; ++i)
        QCOMPARE(group->child(i)->text(QAccessible::Name), text(KeyTable::kKeys[size_t(i)].label));
    QAccessibleInterface *button = group->child(index);
    QCOMPARE(button->text(QAccessible::Name), name);
    QCOMPARE(button->text(QAccessible::Accelerator), keyboardKey);
    const QStringList bindings
        = button->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction());
    // A button without a keyboard key must report no bindings at all. A list holding one empty
    // string would differ from QStringList() and fail.
    QCOMPARE(bindings, keyboardKey.isEmpty() ? QStringList() : QStringList(keyboardKey));
}

void TestRemoteAccessible::buttonsAreWhereTheKeysAre()
{
    // On the screen where the key is, and at every pixel of the picture the button found there is
    // the key a click there would send.
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    w.show();
    // The window has to be on the screen for this test: global positions are compared, and the
    // buttons must not report themselves invisible.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    PictureControl *picture = remotePicture(w);
    QAccessibleInterface *group = accessible(picture);
    for (int i = 0; i < KeyTable::kKeyCount; ++i) {
        const KeyTable::Key &key = KeyTable::kKeys[size_t(i)];
        // The bounds are exclusive, so the first pixel of a key is low + 1 and the last is high -
        // 1. QRect built from two corners includes both of them: digit 1, with x 11 to 36, covers
        // columns 12 to 35 and is 24 wide.
        const QRect onScreen(picture->mapToGlobal(QPoint(key.xLow + 1, key.yLow + 1)),
            picture->mapToGlobal(QPoint(key.xHigh - 1, key.yHigh - 1)));
        QCOMPARE(group->child(i)->rect(), onScreen);
        QVERIFY(!group->child(i)->state().invisible);
    }
    // Both loops start at -1 and run up to and including the size, which adds a ring one pixel
    // wide around the picture. There no key may be hit and no button found.
    for (int y = -1; y <= picture->height(); ++y) {
        for (int x = -1; x <= picture->width(); ++x) {
            // The expected index is worked out from the table alone, with -1 for a point that
            // belongs to no key. Were two keys to overlap, the later one in the table would win.
            int hit = -1;
            for (int i = 0; i < KeyTable::kKeyCount; ++i)
                hit = KeyTable::kKeys[size_t(i)].contains(x, y) ? i : hit;
            const QPoint global = picture->mapToGlobal(QPoint(x, y));
            QAccessibleInterface *found = group->childAt(global.x(), global.y());
            // Where no key lies, the index of whatever childAt() returned has to be -1 as well,
            // null included. The explicit test with QFAIL builds the message only on a mismatch,
            // yet names the pixel and both indices, which a plain comparison of two numbers would
            // not.
            if (group->indexOfChild(found) != hit)
                QFAIL(qPrintable(QStringLiteral("(%1, %2): button %3, key %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(group->indexOfChild(found))
                                     .arg(hit)));
        }
    }
    // Behind the "Setup" page the buttons are not shown.
    pages(w)->setActivePage(setupPage(w));
    QVERIFY(group->child(0)->state().invisible);
}

// Rows pair a key's id in the table with the bytes expected on the serial line: "mc", the set ID,
// the key's code in hex digits, and a closing carriage return.
void TestRemoteAccessible::pressActionSendsWhatAClickSends_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("digit 1") << QByteArray("digit-1") << QByteArray("mc 1 11\r");
    QTest::newRow("power") << QByteArray("power") << QByteArray("mc 1 08\r");
    QTest::newRow("volume up") << QByteArray("volume-up") << QByteArray("mc 1 02\r");
    QTest::newRow("OK") << QByteArray("ok") << QByteArray("mc 1 44\r");
    QTest::newRow("simplink") << QByteArray("simplink") << QByteArray("mc 1 7E\r");
}

// Clicks the key first and presses its accessible button second, then compares the two outputs.
// serialBytes() hands over what has come in since it was last called, so it must be read between
// the two actions; otherwise both frames would arrive in one piece.
void TestRemoteAccessible::pressActionSendsWhatAClickSends()
{
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, frame);
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    // The expected frames carry the set ID 1, so it is put into the field before anything is sent.
    setIdEdit(w)->setText(QStringLiteral("1"));
    const KeyTable::Key *key = KeyTable::findById(std::string_view(id.constData(), size_t(id.size())));
    QVERIFY(key);
    click(remotePicture(w), centre(*key));
    const QByteArray clicked = fixture.serialBytes();
    // Buttons stand in table order, so the key's distance from the start of the table is its child
    // index: 0 for "digit-1", 11 for "power", 41 for "simplink".
    QAccessibleInterface *button = accessible(remotePicture(w))->child(int(key - KeyTable::kKeys.data()));
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(fixture.serialBytes(), clicked);
    // The comparison above would also hold if click and action were wrong in the same way, or both
    // sent nothing; the literal frame rules that out.
    QCOMPARE(clicked, frame);
    // An action a button does not have does nothing.
    button->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(fixture.serialBytes(), QByteArray());
}

// With the client radio checked, a key's command goes to the network panel as its pending command
// and the serial line stays silent. The pending text is the bare command, without the carriage
// return that ends a serial frame. Child 11 is "Power", code 08.
void TestRemoteAccessible::pressActionInClientModeGoesToTheServer()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    clientRadio(w)->setChecked(true);
    QAccessibleInterface *power = accessible(remotePicture(w))->child(11);
    power->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(networkPanel(w)->pendingCommand(), QStringLiteral("mc 1 08"));
    QCOMPARE(fixture.serialBytes(), QByteArray());
}

// The first column is the widget's object name, used to look it up, so renaming a widget in the
// window breaks its row.
void TestRemoteAccessible::everyControlHasAName_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::newRow("Set ID") << "m_setIdEdit"
                            << "Set ID" << QAccessible::EditableText;
    QTest::newRow("port") << "m_portCombo"
                          << "Serial port" << QAccessible::ComboBox;
    QTest::newRow("network tick") << "m_networkCheck"
                                  << "Network" << QAccessible::CheckBox;
    QTest::newRow("server") << "m_serverRadio"
                            << "Server" << QAccessible::RadioButton;
    QTest::newRow("client") << "m_clientRadio"
                            << "Client" << QAccessible::RadioButton;
    QTest::newRow("server address") << "m_hostEdit"
                                    << "Server address" << QAccessible::EditableText;
    QTest::newRow("network colour") << "m_networkColorButton"
                                    << "Network colour" << QAccessible::Button;
    QTest::newRow("on tv tick") << "m_onTvCheck"
                                << "On Tv" << QAccessible::CheckBox;
    QTest::newRow("off tv tick") << "m_offTvCheck"
                                 << "Off Tv" << QAccessible::CheckBox;
    QTest::newRow("off pc tick") << "m_offPcCheck"
                                 << "Off Pc" << QAccessible::CheckBox;
    // A time field is named after its tick with "time" added, so that a listener can tell the tick
    // "On Tv" from the field "On Tv time".
    QTest::newRow("on tv time") << "m_onTvTime"
                                << "On Tv time" << QAccessible::EditableText;
    QTest::newRow("off tv time") << "m_offTvTime"
                                 << "Off Tv time" << QAccessible::EditableText;
    QTest::newRow("off pc time") << "m_offPcTime"
                                 << "Off Pc time" << QAccessible::EditableText;
    QTest::newRow("timer colour") << "m_timerColorButton"
                                  << "Timer colour" << QAccessible::Button;
    QTest::newRow("stay on top") << "m_stayOnTopCheck"
                                 << "Stay on Top" << QAccessible::CheckBox;
    QTest::newRow("setup colour") << "m_setupColorButton"
                                  << "Setup colour" << QAccessible::Button;
    QTest::newRow("channel field") << "m_channelDigits"
                                   << "Channel number" << QAccessible::EditableText;
    QTest::newRow("picture") << "m_remotePicture"
                             << "Remote control" << QAccessible::Grouping;
}

void TestRemoteAccessible::everyControlHasAName()
{
    QFETCH(QString, object);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    QWidget *control = w.findChild<QWidget *>(object);
    // findChild() gives null when no widget has that object name; the test stops here instead of
    // querying a null object.
    QVERIFY(control);
    QAccessibleInterface *iface = accessible(control);
    QCOMPARE(iface->role(), role);
    // Qt on Linux names a combo box by its text and leaves the rest to a label; ours has none, so
    // the description says what it is there.
    if (role == QAccessible::ComboBox && iface->text(QAccessible::Name) != name)
        QCOMPARE(iface->text(QAccessible::Description), name);
    else
        QCOMPARE(iface->text(QAccessible::Name), name);
}

void TestRemoteAccessible::noNamedControlIsLeftUnspoken()
{
    // Whatever takes the focus has a name; the tabs speak their words, not their padding.
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    // Picks the widgets by object name, those beginning with "m_", so a new control with such a
    // name is covered without a new row.
    const auto controls = w.findChildren<QWidget *>(QRegularExpression(QStringLiteral("^m_")));
    // An empty list would let the loop below pass without checking anything.
    QVERIFY(controls.size() > 15);
    for (QWidget *control : controls) {
        // A control that cannot take the focus is skipped, except the picture, which is checked
        // whatever its focus policy.
        if (control->focusPolicy() == Qt::NoFocus && control != remotePicture(w))
            continue;
        // The name is trimmed first, so one made of blanks counts as missing. On failure the
        // message gives the object name of the silent control.
        QVERIFY2(!accessible(control)->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(control->objectName()));
    }
    QAccessibleInterface *tabs = accessible(pages(w)->tabBar());
    QStringList names;
    for (int i = 0; i < tabs->childCount(); ++i)
        names.append(tabs->child(i)->text(QAccessible::Name));
    // contains() matches whole strings, so "Setup" with blanks around it would not be found. Other
    // children of the tab bar may be in the list without harm.
    QVERIFY2(names.contains(QStringLiteral("Setup")) && names.contains(QStringLiteral("R.C.")),
        qPrintable(names.join(u'|')));
}

void TestRemoteAccessible::radioButtonsAreRadioButtons()
{
    // Checked as the window shows it; the press action is a click (handler first, then selection).
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    networkCheck(w)->click();
    QAccessibleInterface *server = accessible(serverRadio(w));
    QAccessibleInterface *client = accessible(clientRadio(w));
    QVERIFY(server->state().checkable);
    QVERIFY(!server->state().checked);
    // Goes through the accessible action, then reads both the widget and the interface: a state
    // that did not follow the widget would pass the first check and fail the second.
    client->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(clientRadio(w)->isChecked());
    QVERIFY(client->state().checked);
    QVERIFY(!server->state().checked);
}

// The expected tip is the key's name, followed by its keyboard key in brackets where it has one:
// "Volume up (+)", but plain "Power".
void TestRemoteAccessible::toolTipNamesTheKeyAndItsKeyboardKey_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("tip"); // empty: no tooltip
    QTest::newRow("volume up") << QByteArray("volume-up") << "Volume up (+)";
    QTest::newRow("OK") << QByteArray("ok") << "OK (Enter)";
    QTest::newRow("red") << QByteArray("red") << "Red (F1)";
    QTest::newRow("power has no keyboard key") << QByteArray("power") << "Power";
    QTest::newRow("digit") << QByteArray("digit-7") << "Digit 7";
    QTest::newRow("between keys") << QByteArray() << "";
}

void TestRemoteAccessible::toolTipNamesTheKeyAndItsKeyboardKey()
{
    QFETCH(QByteArray, id);
    QFETCH(QString, tip);
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const KeyTable::Key *key = KeyTable::findById(std::string_view(id.constData(), size_t(id.size())));
    // The row with an empty id expects no key and takes a fixed point in the gap: digit 1 ends at
    // x 35 and digit 2 begins at x 62, so x 48 hits neither.
    const QPoint at = key ? centre(*key) : QPoint(48, 413); // between digits 1 and 2
    PictureControl *picture = remotePicture(w);
    // Sending the help event directly spares the wait for Qt's hover delay. It takes the point
    // twice, in the picture's coordinates and in global ones.
    QHelpEvent help(QEvent::ToolTip, at, picture->mapToGlobal(at));
    QApplication::sendEvent(picture, &help);
    if (tip.isEmpty()) {
        // A new event counts as accepted, so this holds only if the event was ignored while it was
        // handled.
        QVERIFY(!help.isAccepted());
        // The tooltip belongs to the whole application, and one from an earlier row may take a
        // moment to go, hence the retry.
        QTRY_VERIFY(!QToolTip::isVisible());
        return;
    }
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), tip);
    // Takes the tip down so that it does not stay visible into the next row.
    QToolTip::hideText();
}

// The port field is narrow: a long port text is there whole in its tooltip and to a screen reader,
// and the editable field inside the box has the box's name, not "text".
void TestRemoteAccessible::portFieldWholeTextAndName()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    const QString whole = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    portCombo(w)->setEditText(whole);
    // Makes sure of the premise: the text must really be wider than the field, or the tooltip
    // checks would say nothing about cut-off text.
    QVERIFY(portCombo(w)->fontMetrics().horizontalAdvance(whole) > portCombo(w)->lineEdit()->width());
    QCOMPARE(portCombo(w)->toolTip(), whole);
    // The box and the line edit inside it are two widgets with a tooltip property each, so both
    // are compared.
    QCOMPARE(portCombo(w)->lineEdit()->toolTip(), whole);
    QAccessibleInterface *field = accessible(portCombo(w)->lineEdit());
    QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Serial port"));
    QCOMPARE(field->text(QAccessible::Value), whole);
    // Typed, not only set.
    portCombo(w)->lineEdit()->clear();
    // Sends the text key by key. The tooltip has to follow the edits and end up with the full new
    // text, with nothing left of the long one.
    QTest::keyClicks(portCombo(w)->lineEdit(), QStringLiteral("/dev/pts/2"));
    QCOMPARE(portCombo(w)->toolTip(), QStringLiteral("/dev/pts/2"));
}

// Supplies main() with a QApplication and runs the class. Because the Q_OBJECT class is defined in
// a .cpp, its moc output has to be included here, after the class.
QTEST_MAIN(TestRemoteAccessible)
#include "tst_remoteaccessible.moc"
