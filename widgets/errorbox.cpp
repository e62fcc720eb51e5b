#include "widgets/errorbox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace ErrorBox {
namespace {

// An open box keeps this many texts for the box after it; further ones are only counted, so that a
// peer that fails over and over while nobody is at the screen costs no memory.
constexpr int kMaxKept = 20;

// A dismissed callback and the object it belongs to.
struct Dismissed
{
    quint64 id = 0;
    QPointer<const QObject> context;
    std::function<void()> callback;
    QMetaObject::Connection contextGone;
};

// A text raised while a box was open, and how often.
struct Waiting
{
    QString text;
    qint64 count = 1;
};

struct State
{
    Presenter presenter;
    bool open = false;
    // For the box after the open one: each distinct text once, the first kMaxKept of them, and how
    // many errors came after those.
    std::vector<Waiting> waiting;
    qint64 more = 0;
    QPointer<QWidget> parent;
    std::vector<Dismissed> dismissed;
    quint64 nextId = 1;
};

State &state()
{
    static State s;
    return s;
}

void keep(const QString &text)
{
    State &s = state();
    const auto same = std::find_if(s.waiting.begin(), s.waiting.end(), [&text](const Waiting &w) { return w.text == text; });
    if (same != s.waiting.end())
        ++same->count;
    else if (s.waiting.size() < size_t(kMaxKept))
        s.waiting.push_back({text});
    else
        ++s.more;
}

// Several errors that piled up while a box was open become one box, each kept text once.
QString folded()
{
    const State &s = state();
    QStringList lines;
    for (const Waiting &w : s.waiting)
        lines.append(w.count > 1 ? QStringLiteral("%1 (%2 times)").arg(w.text).arg(w.count) : w.text);
    if (s.more > 0)
        lines.append(QStringLiteral("... and %1 more errors").arg(s.more));
    return lines.join(u'\n');
}

void present(const QString &text);

// The box on the screen is gone: the next folded box, or the end of the errors.
void boxClosed()
{
    State &s = state();
    if (!s.waiting.empty()) {
        const QString next = folded();
        s.waiting.clear();
        s.more = 0;
        present(next);
        return;
    }
    s.open = false;
    for (Dismissed &entry : std::exchange(s.dismissed, {})) {
        QObject::disconnect(entry.contextGone);
        // A callback whose context went while it waited was dropped then; this is for one that goes
        // under an earlier callback of the same round.
        if (entry.context)
            entry.callback();
    }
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
    // Also when the box goes with its parent rather than by its OK button. Then the parent is in
    // the middle of its destruction (its children go before it is marked gone), so the callbacks
    // run from the event loop, once it is gone and theirs are dropped.
    QObject::connect(box, &QObject::destroyed, [] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { boxClosed(); }, Qt::QueuedConnection);
    });
    box->show();
}

} // namespace

QString finalText(const QString &text)
{
    if (!text.isEmpty() && text.back() > u'.')
        return text + u'.';
    return text;
}

void show(const QString &text, QWidget *parent, const QObject *context, std::function<void()> dismissed)
{
    State &s = state();
    if (context && dismissed) {
        const quint64 id = s.nextId++;
        // Dropped as soon as its context goes, with whatever it holds.
        const QMetaObject::Connection gone = QObject::connect(context, &QObject::destroyed, [id] {
            auto &waiting = state().dismissed;
            waiting.erase(std::remove_if(waiting.begin(), waiting.end(), [id](const Dismissed &d) { return d.id == id; }),
                          waiting.end());
        });
        s.dismissed.push_back(Dismissed{id, context, std::move(dismissed), gone});
    }
    show(text, parent);
}

void show(const QString &text, QWidget *parent)
{
    State &s = state();
    const QString message = finalText(text);
    if (s.open) {
        keep(message);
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

QString waitingText()
{
    return folded();
}

void setPresenter(Presenter presenter)
{
    state().presenter = std::move(presenter);
}

} // namespace ErrorBox
