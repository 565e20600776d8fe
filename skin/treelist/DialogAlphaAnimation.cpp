#include "skin/treelist/DialogAlphaAnimation.h"

template class ovlibs::animation::AnimationBase<short, COV_BeautyDialogTransparent>;
template class ovlibs::animation::Animation<short, COV_BeautyDialogTransparent>;
