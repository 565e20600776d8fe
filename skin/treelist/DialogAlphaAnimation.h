#pragma once
// The fade of the layered skinned dialog: the animation template on the
// dialog's Alpha property. The splash screen fades in and out with it; any
// other layered dialog may use it the same way (create, configure, start on
// a helper, let the local go; the helper's manager keeps it running).
#include "skin/drawing/Animation.h"
#include "skin/drawing/BeautyDialog.h"

using COVDialogAlphaAnimation = ovlibs::animation::Animation<short, COV_BeautyDialogTransparent>;
using COVDialogAlphaAnimationBase = ovlibs::animation::AnimationBase<short, COV_BeautyDialogTransparent>;

// Made once, in DialogAlphaAnimation.cpp.
extern template class ovlibs::animation::AnimationBase<short, COV_BeautyDialogTransparent>;
extern template class ovlibs::animation::Animation<short, COV_BeautyDialogTransparent>;
