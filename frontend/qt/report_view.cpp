/*
 * Shows a report's HTML file in a modeless dialog over the main frame. show_report_page makes the
 * one view at stage 0, keeps it in the shared gui_state and loads the file into it again on later
 * calls. wait_for_report_view blocks for as long as that view is visible.
 */
#include "frontend/qt/report_view.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "frontend/qt/gui_state.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/qt_text.h"

namespace quo {

CReportView::CReportView(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportView"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    page = new QTextBrowser(this);
    page->setObjectName(QStringLiteral("ReportPage"));
    // Only the page itself: no link leaves it.
    page->setOpenLinks(false);
    layout->addWidget(page);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    if (parent)
        resize(parent->size() * 9 / 10);
}

void CReportView::load(const QString& file)
{
    // A file that cannot be opened leaves the page and title already shown in place.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // A reload keeps the place the user scrolled to.
    const int at = page->verticalScrollBar()->value();
    page->setHtml(QString::fromUtf8(f.readAll()));
    // setHtml goes back to the top, so the place is restored after it; the scroll bar limits the
    // value if the new page is shorter.
    page->verticalScrollBar()->setValue(at);
    const QString title = page->documentTitle();
    setWindowTitle(title.isEmpty() ? QFileInfo(file).completeBaseName() : title);
}

int show_report_page(const char* file, int stage)
{
    gui_state& g = gui();
    if (!g.main_frame || !file)
        return -1;
    if (!g.report_view) {
        if (stage != 0)
            return -1;
        g.report_view = new CReportView(g.main_frame);
    }
    g.report_view->load(QString::fromLocal8Bit(file));
    // Closing the view only hides it, so a reload fills it without bringing it back; stage 0 shows
    // it again.
    if (stage == 0) {
        g.report_view->show();
        g.report_view->raise();
    }
    return 0;
}

void wait_for_report_view()
{
    CReportView* view = gui().report_view;
    if (!view || !view->isVisible())
        return;
    if (gui().at_wait)
        gui().at_wait("report view");
    view->exec();
}

}  // namespace quo
