#include "widgets/errorbox.h"

#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace ErrorBox {
namespace {

constexpr int kMaxListed = 10;

struct State
{
    Presenter presenter;
    bool open = false;
    QStringList pending;
    QPointer<QWidget> parent;
    std::vector<std::function<void()>> dismissed;
};

State &state()
{
    static State s;
    return s;
}

// Several errors that piled up while a box was open become one box, each distinct text once.
QString folded(const QStringList &texts)
{
    QStringList distinct;
    QList<int> counts;
    for (const QString &t : texts) {
        const qsizetype at = distinct.indexOf(t);
        if (at >= 0) {
            ++counts[at];
        } else {
            distinct.append(t);
            counts.append(1);
        }
    }
    QStringList lines;
    for (qsizetype i = 0; i < distinct.size() && i < kMaxListed; ++i)
        lines.append(counts[i] > 1 ? QStringLiteral("%1 (%2 times)").arg(distinct[i]).arg(counts[i]) : distinct[i]);
    if (distinct.size() > kMaxListed)
        lines.append(QStringLiteral("... and %1 more errors").arg(distinct.size() - kMaxListed));
    return lines.join(u'\n');
}

void present(const QString &text);

// The box on the screen is gone: the next folded box, or the end of the errors.
void boxClosed()
{
    State &s = state();
    if (!s.pending.isEmpty()) {
        present(folded(std::exchange(s.pending, {})));
        return;
    }
    s.open = false;
    for (auto &callback : std::exchange(s.dismissed, {}))
        callback();
}

void present(const QString &text)
{
    State &s = state();
    if (s.presenter) {
        s.presenter(text);
        boxClosed();
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("LG"), text, QMessageBox::Ok, s.parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    // Also when the box goes with its parent rather than by its OK button.
    QObject::connect(box, &QObject::destroyed, [] { boxClosed(); });
    box->show();
}

} // namespace

QString finalText(const QString &text)
{
    if (!text.isEmpty() && text.back() > u'.')
        return text + u'.';
    return text;
}

void show(const QString &text, QWidget *parent, std::function<void()> dismissed)
{
    State &s = state();
    if (dismissed)
        s.dismissed.push_back(std::move(dismissed));
    const QString message = finalText(text);
    if (s.open) {
        s.pending.append(message);
        return;
    }
    s.open = true;
    s.parent = parent;
    present(message);
}

bool isOpen()
{
    return state().open;
}

void setPresenter(Presenter presenter)
{
    state().presenter = std::move(presenter);
}

} // namespace ErrorBox
