// The coordinate-text settings as the option pages and the language library left them,
// and the destination line with its label from the resource instance.
#include "base/app_state.h"
#include "base/language.h"
#include "base/resource_instance.h"
#include "geo/coord_text.h"
#include "resources/resource_ids.h"

CoordTextSettings CurrentCoordTextSettings()
{
    const AppState &state = GetAppState();
    CoordTextSettings s;
    s.coordinateFormat = static_cast<int>((state.viewFlags & kCoordFormatMask) >> kCoordFormatShift);
    s.distanceUnit = static_cast<int>((state.displayOptions & kDistanceUnitMask) >> kDistanceUnitShift);
    s.utmDisplay = (state.displayOptions & kUtmDisplay) != 0;
    s.eastLetter = LanguageRecord().eastLetter;
    return s;
}

std::wstring FormatDestinationLine(const GeoPosition &position)
{
    return FormatDestinationLine(LoadText(IDS_DESTINATION_LABEL), position, CurrentCoordTextSettings());
}
