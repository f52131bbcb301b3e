// Driving the modal dialogs and message boxes of the front end from a
// test: each one calls the wait hook with its kind just before it runs, so
// a step scheduled then acts inside its loop.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

namespace quo::test {

// Runs f once the modal loop that is about to start runs.
inline void later(std::function<void()> f) { QTimer::singleShot(0, std::move(f)); }

// A child of the active modal dialog by its object name.
template <typename T>
T* modal_child(const char* name)
{
    QWidget* top = QApplication::activeModalWidget();
    return top ? top->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// Accepts the message box shown now, keeping its text.
inline void accept_box(std::vector<std::string>& texts)
{
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(box->text().toStdString());
        box->accept();
    }
}

}  // namespace quo::test
