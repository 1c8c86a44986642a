/*
 * Runs the editor's button bar and the rule for which buttons a view offers. A view key and grid
 * row pass through toolbarStateFor into a wanted state, and apply combines that with the run lock
 * to enable the actions. Presses go outward: an action emits buttonClicked with its own key, and
 * the receiver carries out the command. The wanted state and the lock are stored apart, so they
 * may change in either order.
 */
#include "editor/main_toolbar.h"

#include <QAction>

#include "editor/pictures.h"
#include "editor/view_keys.h"

namespace vpub {

std::optional<ToolbarState> toolbarStateFor(const QString& key, int row) {
    using namespace view;
    // Only Remove needs a chosen row: MAPPING at row 0 gives {true, true, false}, at row 3 {true,
    // true, true}.
    const bool dataRow = row > 0;
    if (key == GENERALSETTINGS) return ToolbarState{true, false, false};
    if (key == MAPPING || key == SELECTION || key == SELECTIONPLUS || key == FILETYPES ||
        key == PATHS)
        return ToolbarState{true, true, dataRow};
    if (key == PUBLISHLOG || key == PUBLIST) return ToolbarState{false, false, dataRow};
    if (key == ERRORS || key == PUBLISHER || key == REPORTS || key.isEmpty()) return ToolbarState{};
    // Keys not listed above, ABOUT among them, end here; an empty key does not, it turns all three
    // off.
    return std::nullopt;
}

MainToolbar::MainToolbar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("tlbrMain"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(24, 24));
    // Captions keep their trailing blanks: they space the buttons evenly.
    addButton(QStringLiteral("SAVE"), QStringLiteral("&Save     "), QStringLiteral("Save Settings"),
              QStringLiteral("SAVE"));
    addButton(QStringLiteral("ADD"), QStringLiteral("&Add       "),
              QStringLiteral("Add entry to list"), QStringLiteral("ADD"));
    addButton(QStringLiteral("REMOVE"), QStringLiteral("&Remove"),
              QStringLiteral("Remove Entry From List"), QStringLiteral("SUBTRACT"));
    addButton(QStringLiteral("EXIT"), QStringLiteral("E&xit       "),
              QStringLiteral("Leave Plexora Publisher Configuration"), QStringLiteral("EXIT"));
}

QAction* MainToolbar::addButton(const QString& key, const QString& caption, const QString& tip,
                                const QString& picture) {
    QAction* action = addAction(pictures::toolbarIcon(picture), caption);
    // The button shows the caption as it stands, so its "&" underlines a letter and Alt with
    // that letter presses the button (the text Qt derives for a button drops the "&").
    action->setIconText(caption);
    // button() searches by this name, so it must equal the key that apply and state ask for.
    action->setObjectName(key);
    action->setToolTip(tip);
    connect(action, &QAction::triggered, this, [this, key] { emit buttonClicked(key); });
    return action;
}

// Gives null for a key never added; apply and state rely on the constructor having added theirs.
QAction* MainToolbar::button(const QString& key) const {
    return findChild<QAction*>(key, Qt::FindDirectChildrenOnly);
}

void MainToolbar::subSetToolbar(const QString& viewKey, int row) {
    const std::optional<ToolbarState> state = toolbarStateFor(viewKey, row);
    if (!state) return;
    // Stored even while locked, so that unlocking restores the latest view's buttons and not those
    // from before the lock.
    wanted_ = *state;
    apply();
}

void MainToolbar::setLocked(bool locked) {
    locked_ = locked;
    apply();
}

void MainToolbar::apply() {
    button(QStringLiteral("SAVE"))->setEnabled(wanted_.save && !locked_);
    button(QStringLiteral("ADD"))->setEnabled(wanted_.add && !locked_);
    button(QStringLiteral("REMOVE"))->setEnabled(wanted_.remove && !locked_);
}

// Reads the actions and not wanted_, so under a lock all three come back false.
ToolbarState MainToolbar::state() const {
    return {button(QStringLiteral("SAVE"))->isEnabled(), button(QStringLiteral("ADD"))->isEnabled(),
            button(QStringLiteral("REMOVE"))->isEnabled()};
}

}  // namespace vpub
