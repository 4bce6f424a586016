// SPDX-License-Identifier: MIT
#include "ui/design/confirmation.h"

#include <QMessageBox>
#include <QPushButton>

QMessageBox* askToConfirmOrRetry(QWidget* parent, const Confirmation& confirmation,
                                 const QString& retry, std::function<void()> onRetry,
                                 std::function<void()> onConfirm, QObject* receiver) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Set before the texts, so that the informative text is plain too.
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::Warning);
    // The title bar names the action: the question itself stands in the box, and a window
    // manager cuts a title as long as a question in the middle ("Move this r… to the Bin?").
    box->setWindowTitle(confirmation.action);
    box->setText(confirmation.question);
    box->setInformativeText(confirmation.message);
    QPushButton* again = retry.isEmpty() ? nullptr : box->addButton(retry, QMessageBox::AcceptRole);
    QPushButton* action = box->addButton(confirmation.action, QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    cancel->setText(QStringLiteral("Cancel"));
    // A dialog makes the push button that has the focus its default; the action never starts
    // with the focus, and setDefaultButton() gives it to Cancel.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QMessageBox::buttonClicked, receiver != nullptr ? receiver : box,
                     [action, again, onConfirm = std::move(onConfirm),
                      onRetry = std::move(onRetry)](QAbstractButton* clicked) {
                         if (clicked == action && onConfirm) {
                             onConfirm();
                         } else if (again != nullptr && clicked == again && onRetry) {
                             onRetry();
                         }
                     });
    box->open();
    return box;
}

QMessageBox* askToConfirm(QWidget* parent, const Confirmation& confirmation,
                          std::function<void()> onConfirm, QObject* receiver) {
    return askToConfirmOrRetry(parent, confirmation, QString(), {}, std::move(onConfirm), receiver);
}
