#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

class QLabel;
class QTimer;

// A few short notices in a column, newest first: what a button found, or something the program
// wants the user to know (a device lost and back, a log that cannot be written). Never a box per
// event: at most kMaxNotices are shown, each until it is replaced or kLifetime has passed, and the
// same notice again (by its key) only renews its text and time. Every notice wraps within the
// area's width and is whole in its label, its tooltip and its accessible name, so that no word is
// ever cut off; the area grows downwards by what its notices need (heightForWidth).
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
    // The notices' texts, newest first.
    QStringList texts() const;
    QString text(const QString &key) const;

    // The height the notices need at `width`.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

signals:
    // The notices changed: a new one, a renewed one, or one that ran out.
    void changed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Notice
    {
        QString key;
        QString text;
        QDateTime posted;
    };
    void expire();
    void refresh();

    Clock m_clock;
    std::vector<Notice> m_notices; // newest first, at most kMaxNotices
    std::vector<QLabel *> m_labels;
    QTimer *m_expiry = nullptr;
};
