#include "widgets/pagecontrol.h"

#include "widgets/look.h"

#include <QKeyEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabBar>

namespace {

// The tab captions are padded with spaces to widen their tabs, sized for a narrow 8-point face
// ("MS Sans Serif"). Where the window's font is wider they would overflow the 159-pixel window;
// the tabs then share the row in proportion to their natural widths, their captions centred and the
// padding cut at both ends.
class TabRow : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize hint = QTabBar::tabSizeHint(index);
        int total = 0;
        for (int i = 0; i < count(); ++i)
            total += QTabBar::tabSizeHint(i).width();
        if (width() > 0 && total > width())
            hint.setWidth(hint.width() * width() / total);
        return hint;
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
};

} // namespace

TabPage::TabPage(QWidget *parent)
    : QWidget(parent)
{
}

void TabPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system (restore from an icon); only a page
    // that really comes to the front counts.
    if (!event->spontaneous())
        emit shown();
}

PageControl::PageControl(QWidget *parent)
    : QWidget(parent)
    , m_tabs(new TabRow(this))
    , m_stack(new QStackedWidget(this))
{
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->setFocusPolicy(Qt::TabFocus);
    connect(m_tabs, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
}

void PageControl::addPage(TabPage *page, const QString &caption)
{
    m_stack->addWidget(page);
    m_tabs->addTab(caption);
    relayout();
}

TabPage *PageControl::activePage() const
{
    return static_cast<TabPage *>(m_stack->currentWidget());
}

void PageControl::setActivePage(TabPage *page)
{
    const int index = m_stack->indexOf(page);
    if (index >= 0)
        m_tabs->setCurrentIndex(index);
}

void PageControl::keyPressEvent(QKeyEvent *event)
{
    // Keys that the focused control leaves alone come here. The tab row itself is hard to reach
    // by Tab where a page takes the focus back (the remote's page does, once a second).
    int step = 0;
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_PageDown)
            step = 1;
        else if (event->key() == Qt::Key_Backtab || event->key() == Qt::Key_PageUp)
            step = -1;
    }
    const int count = m_tabs->count();
    if (step == 0 || count < 2) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_tabs->setCurrentIndex((m_tabs->currentIndex() + step + count) % count);
}

void PageControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void PageControl::relayout()
{
    // Placed at once, not when the layout next runs, so that positions are right before the
    // window is first shown.
    m_tabs->setGeometry(2, 2, width() - 4, kPageOrigin.y() - 2);
    m_stack->setGeometry(QRect(kPageOrigin, size() - kPageMargin));
    for (int i = 0; i < m_stack->count(); ++i)
        m_stack->widget(i)->setGeometry(m_stack->rect());
}

void PageControl::paintEvent(QPaintEvent *)
{
    // A raised frame between the tab row and the page, two pixels wide, as around a page control.
    QPainter p(this);
    const QRect frame(kPageOrigin.x() - 2, kPageOrigin.y() - 2, width() - kPageMargin.width() + 4,
                      height() - kPageMargin.height() + 4);
    const QPalette &pal = palette();
    using Look::drawPixelLine;
    drawPixelLine(p, frame.topLeft(), frame.topRight(), pal.color(QPalette::Light));
    drawPixelLine(p, frame.topLeft(), frame.bottomLeft(), pal.color(QPalette::Light));
    drawPixelLine(p, frame.bottomLeft(), frame.bottomRight(), pal.color(QPalette::Shadow));
    drawPixelLine(p, frame.topRight(), frame.bottomRight(), pal.color(QPalette::Shadow));
    const QPoint innerCorner = frame.bottomRight() + QPoint(-1, -1);
    drawPixelLine(p, frame.bottomLeft() + QPoint(1, -1), innerCorner, pal.color(QPalette::Dark));
    drawPixelLine(p, frame.topRight() + QPoint(-1, 1), innerCorner, pal.color(QPalette::Dark));
}
