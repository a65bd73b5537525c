#pragma once

#include <QIcon>

namespace pellmora {

// The tag pictures shipped with the program, in their fixed order: a stored
// IMAGE_INDEX always names the same picture.
int TagPictureCount();
// An empty icon for an index outside the list.
QIcon TagPicture(int index);

}  // namespace pellmora
