// The one list of the object's interface methods: every method of every
// interface of vantor/vantor.h that the object implements, interface by
// interface in the header's order and each interface's methods in vtable order.
// M(interface, method, kinds) is an input method (it changes the object or the
// host and is recorded), with one argument-kind letter per parameter as
// record/RecordLog.h describes them; R(interface, method) is any other (reads,
// vector arithmetic, picks, the recording's own start and stop). The recorder's
// table (record/RecordLog.h), the replay's dispatch (demo/Replay.cpp) and the
// fuzzer's method steps (fuzz/VantorFuzz.cpp) are generated from it;
// tests/server/IdlTest.cpp checks it against vantor.h and the IDL method for method.
#pragma once

// Expands to one M or R invocation per interface method, so a user passes two macros and gets code
// or data for each row without keeping a second list. Nothing separates the rows: the macro passed
// in supplies its own comma or semicolon, and one that expands to nothing drops its rows. The
// recorder's table keeps three things of an M row, the interface name, the method name and the
// kind string, and those drive both the writing and the reading of a log line in
// record/RecordLog.cpp. An R row has no kinds because no call of it is logged.
#define VANTOR_INTERFACE_METHODS(M, R) \
    M(IVantor, ViewAll, "")                            \
    M(IVantor, AlignView, "i")                         \
    M(IVantor, InterpolateCameraSetup, "")             \
    M(IVantor, InterpolateCamera, "")                  \
    M(IVantor, SetInterpolateCameraTime, "f")          \
    R(IVantor, GetInterpolateCameraTime)               \
    M(IVantor, SetInterpolateCameraEnabled, "i")       \
    R(IVantor, GetInterpolateCameraEnabled)            \
    M(IVantor, ZoomWindow, "ffff")                     \
    M(IVantor, ZoomWindowExt, "ffffi")                 \
    M(IVantor, SetView3DObjectInterface, "n")          \
    R(IVantor, GetView3DObjectInterface)               \
    M(IVantor, Seek, "iifio")                          \
    M(IVantor, Examine, "fff")                         \
    M(IVantor, Navigate, "ff")                         \
    M(IVantor, Zoom, "f")                              \
    M(IVantor, Pan, "ff")                              \
    M(IVantor, Pitch, "f")                             \
    M(IVantor, RotateViewpoint, "fff")                 \
    M(IVantor, SetAccelEnabled, "i")                   \
    R(IVantor, GetAccelEnabled)                        \
    M(IVantor, SetAccelMultiplier, "f")                \
    R(IVantor, GetAccelMultiplier)                     \
    M(IVantor, SetNavYawEnabled, "i")                  \
    R(IVantor, GetNavYawEnabled)                       \
    M(IVantor, SetCollisionMinDistance, "f")           \
    R(IVantor, GetCollisionMinDistance)                \
    M(IVantor, SetCollisionCheckBackwardsEnabled, "i") \
    R(IVantor, GetCollisionCheckBackwardsEnabled)      \
    M(IVantor, SetCollisionDetectionEnabled, "i")      \
    R(IVantor, GetCollisionDetectionEnabled)           \
    M(IVantor, Level, "iii")                           \
    M(IVantor, SelectOrbitPoint, "iio")                \
    M(IVantor, ZoomArea, "wiiiiii")                    \
    M(IVantor, ZoomAreaErase, "wiiii")                 \
    M(IVantor, SetCrosshairsEnabled, "i")              \
    R(IVantor, GetCrosshairsEnabled)                   \
    M(IVantor, SetCrosshairColor, "u")                 \
    R(IVantor, GetCrosshairColor)                      \
    M(IVantor, SetCrosshairLineWidth, "i")             \
    R(IVantor, GetCrosshairLineWidth)                  \
    M(IVantor, SetCrosshairPos, "ii")                  \
    M(IVantor, SetSeekOrbitPointEnabled, "i")          \
    R(IVantor, GetSeekOrbitPointEnabled)               \
    M(IVantor, SetCenterRotatePointEnabled, "i")       \
    R(IVantor, GetCenterRotatePointEnabled)            \
    M(IVantor, SetRotatePoint, "i")                    \
    M(IVantor, SetInitialRotatePoint, "")              \
    M(IVantor, ForceFramerateSampleEnabled, "i")       \
    M(IVantor, Draw, "iii")                            \
    M(IVantor, Fly, "ffff")                            \
    M(IVantor, SetFramerateSampleSize, "i")            \
    R(IVantor, GetFramerateSampleSize)                 \
    M(IVantor, UndoRoll, "i")                          \
    M(IVantor, GetAutoOrbitPoint, "o")                 \
    M(IVantor, Twist, "f")                             \
    M(IVantor, MotionStarting, "")                     \
    M(IVantor2, SetTranslationPercentage, "f")         \
    R(IVantor2, GetTranslationPercentage)              \
    M(IVantor2, SetRotationPercentage, "f")            \
    R(IVantor2, GetRotationPercentage)                 \
    M(IVantor2, SetEnableTransformationLimit, "i")     \
    R(IVantor2, GetEnableTransformationLimit)          \
    M(IVantor3, Explore, "ff")                         \
    M(IVantor3, Slide, "ff")                           \
    M(IVantor3, SetSequenceView, "")                   \
    R(IVantor3, NumSequenceViews)                      \
    R(IVantor3, SequenceView)                          \
    M(IVantor3, PreviousView, "")                      \
    M(IVantor3, NextView, "")                          \
    R(INavUtils, VectorSubtract)                       \
    R(INavUtils, VectorDistance)                       \
    R(INavUtils, VectorMagnitude)                      \
    R(INavUtils, Pick3DPoint)                          \
    R(INavUtils, VectorInit)                           \
    R(INavUtils, GetBBoxData)                          \
    M(INavUtils, RegisterInterestInTimer, "k")         \
    M(INavUtils, UnregisterInterestInTimer, "k")       \
    R(INavUtils, RotateVectorAboutViewMatrix)          \
    M(INavUtils, RayIntersect, "iivooo")               \
    R(INavUtils, VectorNormalize)                      \
    R(INavUtils, GetMeasurementUnits)                  \
    R(INavUtils, GetScreenExtents)                     \
    R(INavUtils, GetCurrentUpAxis)                     \
    R(INavUtils, GetCursorDeltaAngle)                  \
    M(INavTerrain, Update, "iio")                      \
    M(INavTerrain, SetAboveHeight, "f")                \
    R(INavTerrain, GetAboveHeight)                     \
    M(INavTerrain, SetFollowNormalEnabled, "i")        \
    R(INavTerrain, GetFollowNormalEnabled)             \
    M(INavCollision, Update, "iioo")                   \
    M(INavCollision, SetMinimumDistance, "f")          \
    R(INavCollision, GetMinimumDistance)               \
    M(INavCollision, SetDirection, "i")                \
    R(INavCollision, GetDirection)                     \
    M(IVantor4, ZoomToPixel, "iif")                    \
    M(IVantor4, Dolly, "f")                            \
    M(IVantor4, SetOrbitStyle, "i")                    \
    R(IVantor4, GetOrbitStyle)                         \
    M(IVantor4, Orbit, "ff")                           \
    M(IVantor4, SetElevationLimits, "ff")              \
    R(IVantor4, GetElevationLimits)                    \
    M(IVantor4, SetOrbitUpAxis, "i")                   \
    R(IVantor4, GetOrbitUpAxis)                        \
    M(IVantor4, BeginGesture, "")                      \
    M(IVantor4, EndGesture, "")                        \
    M(IVantor4, SetInertiaEnabled, "i")                \
    R(IVantor4, GetInertiaEnabled)                     \
    M(IVantor4, SetInertiaHalfLife, "f")               \
    R(IVantor4, GetInertiaHalfLife)                    \
    M(IVantor4, SetAutoRotateSpeed, "f")               \
    R(IVantor4, GetAutoRotateSpeed)                    \
    M(IVantor4, StopMotion, "")                        \
    M(IVantor4, SetHomeView, "")                       \
    M(IVantor4, ResetHomeView, "")                     \
    M(IVantor4, GoHome, "")                            \
    M(IVantor4, SetPivotIndicatorEnabled, "i")         \
    R(IVantor4, GetPivotIndicatorEnabled)              \
    M(IVantor4, SetPivotIndicatorColor, "u")           \
    R(IVantor4, GetPivotIndicatorColor)                \
    M(IVantor4, SetPivotIndicatorSize, "f")            \
    R(IVantor4, GetPivotIndicatorSize)                 \
    R(IVantor4, GetBookmark)                           \
    M(IVantor4, GoToBookmark, "si")                    \
    M(IVantor4, SetGestureHistoryEnabled, "i")         \
    R(IVantor4, GetGestureHistoryEnabled)              \
    M(IVantor4, SetTransitionAvoidanceEnabled, "i")    \
    R(IVantor4, GetTransitionAvoidanceEnabled)         \
    R(IVantor4, StartRecording)                        \
    R(IVantor4, StopRecording)                         \
    M(IVantor5, SetClockMode, "i")                     \
    R(IVantor5, GetClockMode)                          \
    M(IVantor5, Advance, "d")                          \
    R(IVantor5, IsAnimating)
