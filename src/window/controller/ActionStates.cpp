#include "controller/ActionStates.h"

#include "controller/DevicePage.h"
#include "controller/PageContext.h"
#include "session/ModuleSession.h"
#include "ui/FormPage.h"
#include "ui/MainWindow.h"

#include <QEvent>
#include <algorithm>
#include <optional>

namespace {

// A menu entry that needs a module, and the device page's button it goes through (none: the
// entry alone).
struct ModuleAction {
    const char *action;
    std::optional<DevicePage::MenuButton> button;
};

using B = DevicePage::MenuButton;
const ModuleAction kModuleActions[] = {
    {"actionRefresh", B::Refresh}, {"actionSave", B::Save},         {"actionHistory", B::History},
    {"actionDisconnect", B::Disconnect}, {"actionBackups", std::nullopt}, {"actionEeprom", std::nullopt},
};

// A button of a page not built yet cannot be pressed; its entry follows it once it is built.
bool buttonEnabled(const Button &button)
{
    return button.isBuilt() && button.isEnabled();
}

} // namespace

ActionStates::ActionStates(PageContext &context, DevicePage &device, QObject *parent)
    : QObject(parent), context_(context), device_(device)
{
    // The buttons are the device page's: they are followed once the page is built.
    DevicePage &page = device_;
    connect(&page.page(), &FormPage::built, this, [this, &page] {
        for (const ModuleAction &entry : kModuleActions)
            if (entry.button)
                page.menuButton(*entry.button).widget()->installEventFilter(this);
        update();
    });
    ModuleSession &session = context_.session;
    connect(&session, &ModuleSession::imageRead, this, &ActionStates::update);
    connect(&session, &ModuleSession::moduleChanged, this, &ActionStates::update);
    update();
}

void ActionStates::update()
{
    const bool module = context_.session.knowledge().hasModule();
    const QList<QAction *> entries = context_.window.ui.menuModule->actions();
    for (const ModuleAction &entry : kModuleActions) {
        const auto action = std::find_if(entries.begin(), entries.end(), [&entry](const QAction *a) {
            return a->objectName() == QLatin1String(entry.action);
        });
        if (action != entries.end())
            (*action)->setEnabled(module && (!entry.button || buttonEnabled(device_.menuButton(*entry.button))));
    }
}

bool ActionStates::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    return QObject::eventFilter(watched, event);
}
