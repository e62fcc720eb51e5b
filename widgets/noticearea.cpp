/*
 * Keeps a short list of keyed messages, newest first, in a panel that grows downwards and hides
 * when the list is empty. The label at an index belongs to the notice at the same index, so code
 * that changes m_notices must call refresh(), which does the layout, sets the timer for the oldest
 * notice and emits changed(). post(), remove(), clear() and expire() work that way. Time comes
 * from m_clock, both for stamping notices and for judging their age.
 */
#include "widgets/noticearea.h"

#include "widgets/look.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {
constexpr int kSpacing = 3;
constexpr int kMargin = 4;
constexpr int kCloseSize = 11;
constexpr int kLongestRun = 12;

// A path or a device name is one long word to the line breaker, and a label cuts such a word at its
// edge. A zero-width space after each separator in it, and in a run without one every few
// characters, lets the line wrap there instead. The tooltip and a screen reader get the text as it
// was.
QString breakable(const QString &text)
{
    constexpr QChar kZeroWidthSpace(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / 4);
    int run = 0;
    for (const QChar c : text) {
        out += c;
        if (c.isSpace()) {
            run = 0;
            continue;
        }
        // A separator restarts the count, as a space does: in "/dev/ttyUSB0" the breaks fall after
        // the slashes and the 7 characters left stay whole, while an unbroken run of 26 letters
        // gets breaks after 12 and 24.
        if (c == u'/' || c == u'\\' || c == u'_' || c == u'-' || ++run >= kLongestRun) {
            out += kZeroWidthSpace;
            run = 0;
        }
    }
    return out;
}
} // namespace

NoticeArea::NoticeArea(QWidget *parent, Clock clock)
    : QWidget(parent)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
    // The labels are made once and reused, so tabChain() can return the same set at any time,
    // hidden ones included.
    for (int i = 0; i < kMaxNotices; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("notice%1").arg(i));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Reachable by the keyboard (and so by a screen reader's focus) and selectable, for a
        // support call.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setFocusPolicy(Qt::TabFocus);
        label->hide();
        m_labels.push_back(label);
    }
    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("m_closeNotices"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setText(QStringLiteral("\u00D7"));
    m_closeButton->setToolTip(QStringLiteral("Close"));
    m_closeButton->setAccessibleName(QStringLiteral("Close the notices"));
    m_closeButton->setFocusPolicy(Qt::TabFocus);
    connect(m_closeButton, &QToolButton::clicked, this, &NoticeArea::clear);
    m_expiry = new QTimer(this);
    m_expiry->setSingleShot(true);
    connect(m_expiry, &QTimer::timeout, this, &NoticeArea::expire);
    hide();
}

void NoticeArea::post(const QString &key, const QString &text)
{
    // A notice with the same key is replaced: it gets a new time and moves to the top. The oldest
    // is last, so cutting the list to its limit drops that one.
    m_notices.erase(std::remove_if(m_notices.begin(), m_notices.end(), [&](const Notice &n) { return n.key == key; }),
                    m_notices.end());
    m_notices.insert(m_notices.begin(), Notice{key, text, m_clock()});
    if (m_notices.size() > size_t(kMaxNotices))
        m_notices.resize(size_t(kMaxNotices));
    refresh();
}

void NoticeArea::remove(const QString &key)
{
    const auto before = m_notices.size();
    m_notices.erase(std::remove_if(m_notices.begin(), m_notices.end(), [&](const Notice &n) { return n.key == key; }),
                    m_notices.end());
    // An unknown key causes no refresh(), and so no changed().
    if (m_notices.size() != before)
        refresh();
}

void NoticeArea::clear()
{
    if (m_notices.empty())
        return;
    m_notices.clear();
    refresh();
}

QStringList NoticeArea::texts() const
{
    QStringList texts;
    for (const Notice &n : m_notices)
        texts << n.text;
    return texts;
}

QString NoticeArea::text(const QString &key) const
{
    for (const Notice &n : m_notices) {
        if (n.key == key)
            return n.text;
    }
    return {};
}

// The label belongs to a position, not to the key: after the next change it may stand for another
// notice, so look it up again rather than keep it. An unknown key gives null.
QLabel *NoticeArea::label(const QString &key) const
{
    for (size_t i = 0; i < m_notices.size(); ++i) {
        if (m_notices[i].key == key)
            return m_labels[i];
    }
    return nullptr;
}

QList<QWidget *> NoticeArea::tabChain() const
{
    QList<QWidget *> chain(m_labels.cbegin(), m_labels.cend());
    chain.append(m_closeButton);
    return chain;
}

void NoticeArea::expire()
{
    const QDateTime now = m_clock();
    const auto before = m_notices.size();
    m_notices.erase(std::remove_if(m_notices.begin(), m_notices.end(),
                                   [&](const Notice &n) { return n.posted.secsTo(now) >= kLifetime.count(); }),
                    m_notices.end());
    // The timer can wake before anything is due, since refresh() caps its wait at a minute; it
    // then looks again a second later.
    if (m_notices.size() != before)
        refresh();
    else if (!m_notices.empty())
        m_expiry->start(1000);
}

int NoticeArea::textWidth(int width) const
{
    // At a width of 200 this gives 200 - 8 - 11 - 3 = 178: the margins, the close button and the
    // gap before it come off.
    return std::max(1, width - 2 * kMargin - kCloseSize - kSpacing);
}

int NoticeArea::heightForWidth(int width) const
{
    if (m_notices.empty())
        return 0;
    int height = 0;
    // Labels 14 and 28 high make 14 + 28 + 3 + 8 = 53 with the gap and the margins. The heights
    // depend on the labels' present texts, so refresh() calls this after its loop.
    for (size_t i = 0; i < m_notices.size(); ++i)
        height += m_labels[i]->heightForWidth(textWidth(width)) + (i ? kSpacing : 0);
    return std::max(height, kCloseSize) + 2 * kMargin;
}

void NoticeArea::paintEvent(QPaintEvent *)
{
    // A panel of its own, as a tooltip is: it may lie over other controls while it is open.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Look::kBorderColor, 1));
    painter.setBrush(Look::kNoticeColor);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void NoticeArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // refresh() resizes the panel itself, but changes the height alone; this test keeps the two
    // from calling each other without end.
    if (event->size().width() != event->oldSize().width())
        refresh();
}

void NoticeArea::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !m_notices.empty()) {
        clear();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NoticeArea::refresh()
{
    int top = kMargin;
    const int width = textWidth(this->width());
    for (size_t i = 0; i < m_labels.size(); ++i) {
        QLabel *label = m_labels[i];
        if (i >= m_notices.size()) {
            label->hide();
            label->clear();
            continue;
        }
        const QString &text = m_notices[i].text;
        if (label->accessibleName() != text) {
            label->setText(breakable(text));
            label->setToolTip(text);
            label->setAccessibleName(text);
        }
        const int height = label->heightForWidth(width);
        label->setGeometry(kMargin, top, width, height);
        label->show();
        top += height + kSpacing;
    }
    m_closeButton->setGeometry(this->width() - kMargin - kCloseSize, kMargin, kCloseSize, kCloseSize);
    // Grows downwards from where it is placed, as far as its notices need.
    resize(this->width(), heightForWidth(this->width()));
    setVisible(!m_notices.empty());
    if (!m_notices.empty())
        raise();
    // The oldest notice runs out first; the timer looks again then.
    if (!m_notices.empty()) {
        // With 90 seconds left the timer is set to 60; a notice already overdue gives 0, so
        // expire() runs on the next pass of the event loop.
        const qint64 age = m_notices.back().posted.msecsTo(m_clock());
        m_expiry->start(int(std::clamp<qint64>(std::chrono::milliseconds(kLifetime).count() - age, 0, 60'000)));
    } else {
        m_expiry->stop();
    }
    updateGeometry();
    update();
    // Emitted last, so that a listener finds the new size and visibility in place.
    emit changed();
}
