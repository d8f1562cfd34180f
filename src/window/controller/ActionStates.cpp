#include "controller/ActionStates.h"

#include "controller/HalvorixAppDelegate.h"
#include "ui/MainWindow.h"

#include <QEvent>
#include <algorithm>

namespace {

using Form = Ui::MainWindow;

// A menu entry that needs a module, and the button it goes through (none: the entry alone).
struct ModuleAction {
    const char *action;
    QPushButton *Form::*button;
};

constexpr ModuleAction kModuleActions[] = {
    {"actionRefresh", &Form::btnRefresh}, {"actionSave", &Form::btnSave},   {"actionHistory", &Form::btnHistory},
    {"actionDisconnect", &Form::btnDisconnect}, {"actionBackups", nullptr}, {"actionEeprom", nullptr},
};

} // namespace

ActionStates::ActionStates(HalvorixAppDelegate &app, MainWindow *window) : QObject(&app), app_(app), window_(window)
{
    for (const ModuleAction &entry : kModuleActions)
        if (entry.button)
            (window_->ui.*entry.button)->installEventFilter(this);
    ModuleSession &session = app_.session();
    connect(&session, &ModuleSession::imageRead, this, &ActionStates::update);
    connect(&session, &ModuleSession::moduleChanged, this, &ActionStates::update);
    update();
}

void ActionStates::update()
{
    const bool module = app_.session().hasModule();
    const QList<QAction *> entries = window_->ui.menuModule->actions();
    for (const ModuleAction &entry : kModuleActions) {
        const auto action = std::find_if(entries.begin(), entries.end(), [&entry](const QAction *a) {
            return a->objectName() == QLatin1String(entry.action);
        });
        if (action != entries.end())
            (*action)->setEnabled(module && (!entry.button || (window_->ui.*entry.button)->isEnabled()));
    }
}

bool ActionStates::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    return QObject::eventFilter(watched, event);
}
