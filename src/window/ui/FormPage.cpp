#include "ui/FormPage.h"

#include "ui/Controls.h"

#include <QVBoxLayout>

FormPage::FormPage(QWidget *parent) : QWidget(parent) {}

void FormPage::build()
{
    if (content_ || building_ || !setup_)
        return;
    building_ = true;
    auto *content = new QWidget(this);
    setup_(content);
    if (!layout()) {
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
    }
    layout()->addWidget(content);
    content_ = content;
    for (Control *control : std::as_const(outlets_)) {
        auto *widget = content->findChild<QWidget *>(control->outletName());
        if (!widget)
            qFatal("The form of page %s has no control named %s", qPrintable(objectName()),
                   qPrintable(control->outletName()));
        control->attach(widget);
    }
    building_ = false;
    emit built();
    // Built while the page is being shown: the content is shown with it now, not at the next
    // turn of the event loop (a layout shows a widget added to a shown parent only then).
    if (isVisible())
        content->show();
}

Control *FormPage::outlet(QStringView name) const
{
    for (Control *control : outlets_)
        if (control->outletName() == name)
            return control;
    return nullptr;
}

void FormPage::showEvent(QShowEvent *event)
{
    build();
    QWidget::showEvent(event);
}
