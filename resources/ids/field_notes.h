// Ids of the field notes and the NMEA log: strings 41500-41599, commands 46500-46519,
// the note dialog 2180 and its controls 2181-2184.
#pragma once

#define IDS_FIELD_NOTE_FOUND 41500
#define IDS_FIELD_NOTE_NOT_FOUND 41501
#define IDS_FIELD_NOTE_WRITE_NOTE 41502
#define IDS_FIELD_NOTES 41503            // caption of the field notes' messages
#define IDS_FIELD_NOTE_FAILED 41504      // %s: the file
#define IDS_FIELD_NOTE_NO_FOLDER 41505
#define IDS_FIELD_NOTES_ASK_CLEAR 41506
#define IDS_FIELD_NOTES_NONE 41507
#define IDS_FIELD_NOTES_EXPORTED 41508   // %s: the target
#define IDS_FIELD_NOTES_FILTER 41509
#define IDS_FIELD_NOTE_NO_CACHE 41510
#define IDS_NMEA_LOG_FAILED 41520        // %s: the file
#define IDS_NMEA_LOG_FILTER 41521
#define IDS_NMEA_LOG_REPLAY 41522      // caption of the file dialog

#define IDM_FIELD_NOTE_FOUND 46500
#define IDM_FIELD_NOTE_NOT_FOUND 46501
#define IDM_FIELD_NOTE_WRITE_NOTE 46502
#define IDM_EXPORT_FIELD_NOTES 46503
#define IDM_CLEAR_FIELD_NOTES 46504
#define IDM_RECORD_NMEA_LOG 46505

#define IDD_FIELD_NOTE 2180
#define IDC_FIELD_NOTE_TEXT 2181
#define IDC_SKIP_FOUND 2182  // the Options sheet's presentation page
#define IDC_GPS_REPLAY 2183  // GPS Settings: "Replay log…" and its pace
#define IDC_GPS_REPLAY_PACE 2184
