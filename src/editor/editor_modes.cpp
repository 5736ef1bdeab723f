/*
 * Starts a session's drawing choices from the stored settings; the tool stays empty and the
 * picture's modes keep their defaults.
 */
#include "editor/editor_modes.h"

#include "model/settings.h"
#include "platform/files/stored_settings.h"

EditorModes EditorModes::stored()
{
    const Settings settings = StoredSettings::current();
    EditorModes modes;
    modes.color = settings.colour;
    modes.zoneShape = settings.zoneShape;
    modes.straightArrows = settings.straightArrows;
    modes.labelFont = settings.labelFont;
    return modes;
}
