/*
 * Fills the tree from a fixed table of nodes and turns a change of current item into a signal
 * carrying that node's key. The key sits in the item's user data, and lookup, selection and the
 * signal all rely on it, so a caption can change without touching them. Until subBuildTree has
 * run, node and selectNode find nothing.
 */
#include "editor/navigation_tree.h"

#include <QHeaderView>

#include "editor/pictures.h"
#include "editor/view_keys.h"

namespace vpub {

namespace {

struct NodeRow {
    QString key;
    QString caption;
    QString parent;  // empty: the root
    QString picture;
};

// A parent must stand above its children, because subBuildTree looks it up among the items already
// added: REPORTS comes before PUBLISHLOG and ERRORS.
QList<NodeRow> nodeRows() {
    using namespace view;
    return {
        {PUBLISHER, QStringLiteral("Vantix Publisher"), {}, QStringLiteral("TOOLS")},
        {GENERALSETTINGS, QStringLiteral("General Settings"), PUBLISHER,
         QStringLiteral("PROPERTIES")},
        {PUBLIST, QStringLiteral("Publish List"), PUBLISHER, QStringLiteral("PUBSELECT")},
        {MAPPING, QStringLiteral("Field Mapping"), PUBLISHER, QStringLiteral("HANDSHAKE")},
        {SELECTION, QStringLiteral("Publish Selections"), PUBLISHER, QStringLiteral("PUBSELECT")},
        {SELECTIONPLUS, QStringLiteral("Additional Publish Selections"), PUBLISHER,
         QStringLiteral("PUBSELECT")},
        {FILETYPES, QStringLiteral("File Types"), PUBLISHER, QStringLiteral("FILETYPE")},
        {PATHS, QStringLiteral("Windows Paths"), PUBLISHER, QStringLiteral("FOLDERFULL")},
        {REPORTS, QStringLiteral("Reports & Logging"), PUBLISHER, QStringLiteral("LOG")},
        {PUBLISHLOG, QStringLiteral("Publish Events"), REPORTS, QStringLiteral("LOG")},
        {ERRORS, QStringLiteral("Error Events"), REPORTS, QStringLiteral("LOG")},
        {ABOUT, QStringLiteral("Publisher Information"), PUBLISHER, QStringLiteral("INFO")},
    };
}

}  // namespace

NavigationTree::NavigationTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("treeMain"));
    setHeaderHidden(true);
    setColumnCount(1);
    setIconSize(QSize(20, 20));
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Qt passes a null item when the tree loses its current item, and no view belongs to that.
        if (item) emit nodeSelected(keyOf(item));
    });
}

void NavigationTree::subBuildTree() {
    for (const NodeRow& row : nodeRows()) {
        QTreeWidgetItem* parentItem = row.parent.isEmpty() ? nullptr : node(row.parent);
        // A parent key that is not found puts the item at the top level, just as an empty one
        // does.
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(this);
        item->setText(0, row.caption);
        item->setData(0, Qt::UserRole, row.key);
        item->setIcon(0, pictures::treeIcon(row.picture));
    }
    expandAll();
}

QTreeWidgetItem* NavigationTree::node(const QString& key) const {
    // The iterator takes only a non-const widget, hence the cast; the walk changes nothing.
    for (QTreeWidgetItemIterator it(const_cast<NavigationTree*>(this)); *it; ++it)
        if (keyOf(*it) == key) return *it;
    return nullptr;
}

QString NavigationTree::keyOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void NavigationTree::selectNode(const QString& key) {
    // An unknown key leaves the selection alone, and choosing the node that is already current
    // emits no signal.
    if (QTreeWidgetItem* item = node(key)) setCurrentItem(item);
}

}  // namespace vpub
