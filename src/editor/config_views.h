#pragma once

#include <QString>

#include "config/records.h"

namespace vpub {

class GridModel;
class GridView;

// The configuration views of the main grid, built from the in-memory configuration, and
// the lists read back from a grid when the user saves.

void subDisplaySettings(GridView& view, const PublisherSettings& settings);
void subDisplayMappings(GridView& view, const FieldMapList& maps);
void subDisplayFileTypes(GridView& view, const FileTypeList& types);
void subDisplayPathMaps(GridView& view, const PathMapList& maps);
// Selector "SELECT" shows the selection rules, "PLUS" the additional ones; any other selector
// leaves the header alone.
void subDisplaySelections(GridView& view, const PublisherConfig& config, const QString& selector);

// Every data row, cells taken as they stand.
FieldMapList fieldMapsFromGrid(const GridModel& grid);
FileTypeList fileTypesFromGrid(const GridModel& grid);
SelectionList selectionsFromGrid(const GridModel& grid);
PathMapList pathMapsFromGrid(const GridModel& grid);

}  // namespace vpub
