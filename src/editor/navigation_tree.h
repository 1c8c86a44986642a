#pragma once

#include <QTreeWidget>

namespace vpub {

// `treeMain`: the eleven nodes that choose the view of the main grid.
class NavigationTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit NavigationTree(QWidget* parent = nullptr);

    // Adds the nodes in their fixed order.
    void subBuildTree();
    QTreeWidgetItem* node(const QString& key) const;
    static QString keyOf(const QTreeWidgetItem* item);
    // Selects a node as a click would (for the command line's screenshot and for tests).
    void selectNode(const QString& key);

signals:
    void nodeSelected(const QString& key);
};

}  // namespace vpub
