// One animated camera change: the snapshot before it and the interpolation after.
#pragma once

// Runs change() between InterpolateCameraSetup and InterpolateCamera, both only
// when bAnimate, and returns what change() returns; the bracket's own results are
// not looked at. A change that may give up half way, and must then leave the
// interpolation out, keeps its two calls written out.
// V: the object (its InterpolateCameraSetup and InterpolateCamera).
template <class V, class F>
decltype(auto) AnimatedChange(V& vantor, bool bAnimate, F&& change) {
    struct CEnd {
        V& vantor;
        bool bAnimate;
        ~CEnd() {
            if (bAnimate) (void)vantor.InterpolateCamera();
        }
    };
    if (bAnimate) (void)vantor.InterpolateCameraSetup();
    const CEnd end{vantor, bAnimate};
    return change();
}
