/* Resource names and control identifiers, shared by the resource script and
   the code. Plain preprocessor definitions, so that windres reads them too. */
#ifndef KESTROVA_RESOURCES_RESOURCE_H_
#define KESTROVA_RESOURCES_RESOURCE_H_

#define KESTROVA_ICON_NAME "MYICON"
#define KESTROVA_DIALOG_NAME "MYDLG"

/* Main window */
#define IDC_SETTINGS 100

/* Settings dialog */
#define IDC_SAVE_SOURCE 200
#define IDC_SAVE_ASK 201
#define IDC_SAVE_FIXED 202
#define IDC_FOLDER_EDIT 203
#define IDC_AUTOLINK 204
#define IDC_BROWSE 1100

#endif /* KESTROVA_RESOURCES_RESOURCE_H_ */
