#include "widgets/noticearea.h"

#include <QLabel>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int kSpacing = 3;
} // namespace

NoticeArea::NoticeArea(QWidget *parent, Clock clock)
    : QWidget(parent)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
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
    m_expiry = new QTimer(this);
    m_expiry->setSingleShot(true);
    connect(m_expiry, &QTimer::timeout, this, &NoticeArea::expire);
}

void NoticeArea::post(const QString &key, const QString &text)
{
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
    if (m_notices.size() != before)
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

void NoticeArea::expire()
{
    const QDateTime now = m_clock();
    const auto before = m_notices.size();
    m_notices.erase(std::remove_if(m_notices.begin(), m_notices.end(),
                                   [&](const Notice &n) { return n.posted.secsTo(now) >= kLifetime.count(); }),
                    m_notices.end());
    if (m_notices.size() != before)
        refresh();
    else if (!m_notices.empty())
        m_expiry->start(1000);
}

int NoticeArea::heightForWidth(int width) const
{
    int height = 0;
    for (size_t i = 0; i < m_notices.size(); ++i)
        height += m_labels[i]->heightForWidth(width) + (i ? kSpacing : 0);
    return height;
}

void NoticeArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void NoticeArea::refresh()
{
    int top = 0;
    for (size_t i = 0; i < m_labels.size(); ++i) {
        QLabel *label = m_labels[i];
        if (i >= m_notices.size()) {
            label->hide();
            label->clear();
            continue;
        }
        const QString &text = m_notices[i].text;
        if (label->text() != text) {
            label->setText(text);
            label->setToolTip(text);
            label->setAccessibleName(text);
        }
        const int height = label->heightForWidth(width());
        label->setGeometry(0, top, width(), height);
        label->show();
        top += height + kSpacing;
    }
    // The oldest notice runs out first; the timer looks again then.
    if (!m_notices.empty()) {
        const qint64 age = m_notices.back().posted.msecsTo(m_clock());
        m_expiry->start(int(std::clamp<qint64>(std::chrono::milliseconds(kLifetime).count() - age, 0, 60'000)));
    } else {
        m_expiry->stop();
    }
    updateGeometry();
    emit changed();
}
