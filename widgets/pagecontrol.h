#pragma once

#include <QWidget>

class QStackedWidget;
class QTabBar;

// A tab page. shown() is raised each time the page comes to the front (a tab switch, or the window
// being shown with this page in front), not when the window is merely restored from an icon.
class TabPage : public QWidget
{
    Q_OBJECT
public:
    explicit TabPage(QWidget *parent = nullptr);

signals:
    void shown();

protected:
    void showEvent(QShowEvent *event) override;
};

// Page control with the tab row on top. The page area is placed by us, not by the style, so that
// every page's client area has its top-left corner at kPageOrigin of the control, whatever the
// style's tab metrics are. From the keyboard, wherever the focus is on a page, Ctrl+Tab and
// Ctrl+Page Down bring the next page to the front, Ctrl+Shift+Tab and Ctrl+Page Up the previous one,
// as in a tab widget.
class PageControl : public QWidget
{
    Q_OBJECT
public:
    static constexpr QPoint kPageOrigin{4, 24};
    static constexpr QSize kPageMargin{8, 28}; // control size minus page size

    explicit PageControl(QWidget *parent = nullptr);

    void addPage(TabPage *page, const QString &caption);
    TabPage *activePage() const;
    void setActivePage(TabPage *page);
    QTabBar *tabBar() const { return m_tabs; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    QTabBar *m_tabs;
    QStackedWidget *m_stack;
};
