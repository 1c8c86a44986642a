#pragma once

#include <QToolBar>
#include <optional>

class QAction;

namespace vpub {

// Which of Save, Add and Remove a view offers. Exit is always on.
struct ToolbarState {
    bool save = false;
    bool add = false;
    bool remove = false;
    bool operator==(const ToolbarState&) const = default;
};

// The buttons for a view and its current grid row (0: no data row chosen); std::nullopt for a
// view that leaves the buttons as they are.
std::optional<ToolbarState> toolbarStateFor(const QString& viewKey, int row);

// `tlbrMain`: Save, Add, Remove and Exit, each identified by its key.
class MainToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit MainToolbar(QWidget* parent = nullptr);

    // Enables the buttons for a view and the grid's current row.
    void subSetToolbar(const QString& viewKey, int row);
    // While locked (a publish run is in progress) Save, Add and Remove stay off; unlocking
    // brings back what the view and row ask for.
    void setLocked(bool locked);
    QAction* button(const QString& key) const;
    ToolbarState state() const;

signals:
    void buttonClicked(const QString& key);

private:
    void apply();
    QAction* addButton(const QString& key, const QString& caption, const QString& tip,
                       const QString& picture);

    ToolbarState wanted_;
    bool locked_ = false;
};

}  // namespace vpub
