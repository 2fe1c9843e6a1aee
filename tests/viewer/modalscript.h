// Answers a run of modal boxes in turn, as a user would, and remembers
// what each one said. Make it before the step that opens the first box.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

struct SeenBox {
    QString caption;
    QString text;  // a message box's text; empty for other boxes
    int icon;      // a message box's QMessageBox::Icon; NoIcon for other boxes
};

class ModalScript {
public:
    using Step = std::function<void(QWidget*)>;

    ModalScript() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { Poll(); });
        timer.start();
    }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    ModalScript& Then(Step step) {
        steps.push_back(std::move(step));
        return *this;
    }
    // Every box that came up, answered or not.
    const std::vector<SeenBox>& Seen() const { return seen; }
    // True when a box came up with no step left for it; it was closed.
    bool Unexpected() const { return unexpected; }

    // Steps for the usual answers.
    static Step Press(QMessageBox::StandardButton which) {
        return [which](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                if (QAbstractButton* b = box->button(which)) b->click();
        };
    }
    // Types a name into a file dialog and confirms it; a dialog that does
    // not take the name is closed after a while, so the test fails instead
    // of hanging.
    static Step Choose(const QString& path, std::function<void()> before = {}) {
        return [path, before](QWidget* w) {
            auto* fd = qobject_cast<QFileDialog*>(w);
            if (!fd) return;
            QTimer::singleShot(3000, fd, [fd] { fd->reject(); });
            auto* name = fd->findChild<QLineEdit*>("fileNameEdit");
            if (!name) return;
            name->setText(path);
            if (before) before();
            static_cast<QDialog*>(fd)->accept();
        };
    }
    // Types text over the line of an input box and confirms it with Enter.
    static Step Type(const QString& text) {
        return [text](QWidget* w) {
            auto* line = w->findChild<QLineEdit*>();
            if (!line) return;
            line->selectAll();
            line->insert(text);
            QTest::keyClick(line, Qt::Key_Return);
        };
    }
    static Step Escape() {
        return [](QWidget* w) { QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape); };
    }
    static Step Cancel() {
        return [](QWidget* w) {
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        };
    }

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == current) return;
        current = modal;
        SeenBox box{modal->windowTitle(), QString(), QMessageBox::NoIcon};
        if (auto* mb = qobject_cast<QMessageBox*>(modal)) {
            box.text = mb->text();
            box.icon = mb->icon();
        }
        seen.push_back(box);
        if (steps.empty()) {
            unexpected = true;
            modal->close();
            return;
        }
        Step step = std::move(steps.front());
        steps.pop_front();
        step(modal);
    }

    QTimer timer;
    QPointer<QWidget> current;
    std::deque<Step> steps;
    std::vector<SeenBox> seen;
    bool unexpected = false;
};
