#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

class QLabel;
class QTimer;
class QToolButton;

// A few short notices, newest first, in a small panel that opens where it is placed, as a tooltip
// opens beside what it tells of: what a button found, or something the program wants the user to
// know (a device lost and back, a log that cannot be written). Never a box per event: at most
// kMaxNotices are shown, each until it is replaced or kLifetime has passed, and the same notice
// again (by its key) only renews its text and time.
//
// The panel is shown while it has notices and is as tall as they need: every notice wraps within
// the panel's width and is whole in its label, its tooltip and its accessible name, so that no word
// is ever cut off. Where it covers other controls, it covers them only until its notices run out or
// the user closes it (its close mark, or Escape on a notice).
class NoticeArea : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxNotices = 3;
    static constexpr std::chrono::seconds kLifetime{60};

    using Clock = std::function<QDateTime()>;
    explicit NoticeArea(QWidget *parent = nullptr, Clock clock = {});

    // Shows `text` under `key` at the top; a notice with the same key is replaced.
    void post(const QString &key, const QString &text);
    void remove(const QString &key);
    // Every notice goes: the user has read them.
    void clear();
    // The notices' texts, newest first.
    QStringList texts() const;
    QString text(const QString &key) const;
    // The label that shows the notice of `key` (its text may break where a long word would not);
    // null when there is none.
    QLabel *label(const QString &key) const;
    // The notices' labels and the close mark, in their tab order.
    QList<QWidget *> tabChain() const;

    // The height the notices need at `width`, the panel's margins included.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

signals:
    // The notices changed: a new one, a renewed one, or one that ran out.
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Notice
    {
        QString key;
        QString text;
        QDateTime posted;
    };
    void expire();
    void refresh();
    // Where the notices' texts go: the panel's width less its margins and the close mark.
    int textWidth(int width) const;

    Clock m_clock;
    std::vector<Notice> m_notices; // newest first, at most kMaxNotices
    std::vector<QLabel *> m_labels;
    QToolButton *m_closeButton = nullptr;
    QTimer *m_expiry = nullptr;
};
