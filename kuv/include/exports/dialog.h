/* This port's additions: the game's dialogs over the game window (the name
 * field, the name-and-line dialog, the file chooser). The field is made,
 * moved and destroyed on the UI thread whatever thread asks; the dialogs
 * are modal for the caller (1 OK, 0 cancelled, -1 when none can be shown). */
KUV_FN(int, KuvNameFieldOpen, (const KuvNameField* field), (field))
KUV_FN(int, KuvNameFieldMove, (const KuvNameField* field), (field))
KUV_FN(int, KuvNameFieldGetText, (char* text, uint32_t size), (text, size))
KUV_FN(int, KuvNameFieldSetText, (const char* text), (text))
KUV_FN(int, KuvNameFieldClose, (void), ())
KUV_FN(int, KuvDialogNameLine, (KuvNameLineDialog* dialog), (dialog))
KUV_FN(int, KuvDialogFileChoose, (KuvFileChooser* chooser), (chooser))
