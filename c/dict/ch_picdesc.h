/*
** ch_picdesc.h: the picture description window: a picture's stored text
** read from the picture database into a document.
*/
#ifndef CH_PICDESC_H
#define CH_PICDESC_H

#include "mirvak.h"

/* Appends the description stored for name (name + ".txt") to w. MV_ERR_FPOS
** when there is none; MV_ERR_FNF when the record file cannot be opened;
** PicDbSeekBody's status when its record cannot be reached; MV_NOT_OK for a
** mark FE FF with no room after it; MV_ERR_READ when the file ends before
** the stored length. */
MVStatus ReadPictureDescription(const char *name, Wenjian *w);
/* The builder of a picture description window: argument 1 of the usage is
** the img tag; the title names the picture and the document receives its
** description. MV_ERR_PARAM without a tag; GetPictureName's status for a tag
** without a name; MV_NOT_OK when the key does not fit; MV_ERR_FPOS when no
** description is stored; otherwise ReadPictureDescription's status. */
MVStatus DoUsePictureDescription(Wenjian *w);

#endif /* CH_PICDESC_H */
