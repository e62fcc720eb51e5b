/*
 * Shows error texts one modal box at a time. The first show() call loops until nothing waits;
 * calls arriving while its box is open only queue their finished text and return at once. That
 * loop then folds each waiting batch into a single box.
 */
#include "errorbox.h"

#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace ErrorBox {
namespace {

ErrorBox::Presenter g_presenter;
bool g_open = false;
QStringList g_pending;
constexpr int kMaxListed = 10;

void present(const QString &text, QWidget *parent)
{
    if (g_presenter) {
        g_presenter(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("LG"), text, QMessageBox::Ok, parent);
    box.exec();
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
    // Counts distinct texts, not repeats: twelve distinct ones give ten lines and "... and 2 more
    // errors".
    if (distinct.size() > kMaxListed)
        lines.append(QStringLiteral("... and %1 more errors").arg(distinct.size() - kMaxListed));
    return lines.join(u'\n');
}

} // namespace

QString finalText(const QString &text)
{
    if (!text.isEmpty() && text.back() > u'.')
        return text + u'.';
    return text;
}

void show(const QString &text, QWidget *parent)
{
    const QString message = finalText(text);
    if (g_open) {
        g_pending.append(message);
        return;
    }
    g_open = true;
    // The parent may be destroyed while a box runs its event loop; later boxes then get a null
    // parent, not a dangling one.
    QPointer<QWidget> owner(parent);
    present(message, owner);
    while (!g_pending.isEmpty()) {
        // Emptied before the box opens, so errors raised during it collect for the next pass.
        const QStringList batch = std::exchange(g_pending, {});
        present(folded(batch), owner);
    }
    g_open = false;
}

void setPresenter(Presenter presenter)
{
    g_presenter = std::move(presenter);
}

} // namespace ErrorBox
