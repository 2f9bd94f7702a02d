/*
 * Supplies the template text that gives creature attribute data its layout, and the binary GUIDs
 * by which code can recognise six of those templates. Each GUID constant repeats, in struct form,
 * the bracketed GUID of the template it is named after, and nothing in the build compares the two
 * spellings, so a change to one must be made in the other. The header has to be included here: a
 * const at namespace scope is private to its translation unit unless an extern declaration comes
 * first, and other units would then fail to link.
 */
#include "models/XFileTemplates.h"

// The text is laid out freely; what counts is the templates it declares and its length, which the
// reader registers whole.
const char g_XFileTemplates[] = R"(xof 0303txt 0032
# The templates of the creature attribute files ("att"), registered before any of them is read.
# Names and GUIDs must match every file.

# Tags that the model converter leaves on the bones it has converted.
template BoneBeenConverted_This_is_just_a_tag_by_qarnu {
	<089AAC43-6F64-4430-AF49-19AA36B7969A>
	[ ... ]
}

template BoneBeenConverted_tag_v1 {
	<089AAC43-6F64-4430-AF49-19AA36B7969B>
	[ ... ]
}

template BoneBeenConverted_Flag {
	<089AAC43-6F64-4430-AF49-19AA36B7969C>
	DWORD       dwSavingFlag;
	[ ... ]
}

# Vectors, matrices and keyframes of scale, rotation and position.
template VRVector {
	<4FEC8778-1EEF-4a63-AEF1-2C8A6912DA4B>
	float       x;
	float       y;
	float       z;
}

template DXMATRIX {
	<BD07CE91-06BD-48a9-BE36-83ED9CFB8749>
	array float mat[16];
}

template SRTKey {
	<901B8348-B00A-4188-B8D9-01209DA657E2>
	DWORD       dwTimeStamp;
	array float scale[3];
	array float rotation[4];
	array float position[3];
}

template SRTKeys {
	<901B8348-B00A-4188-B8D9-01209DA657E3>
	DWORD       dwKeyCount;
	array SRTKey keys[dwKeyCount];
}

# Animation controllers, and counted strings with their lists.
template AnimationControl {
	<414A4693-B008-4023-9215-EDE0EDA07237>
	[ ... ]
}

template BString {
	<42AACB72-3E78-4c08-A305-5CB874D8BA73>
	DWORD       dwCount;
	array char  fileList[dwCount];
}

template BStringList {
	<42AACB72-3E78-4c08-A305-5CB874D8BA74>
	DWORD       dwCount;
	array BString stringList[dwCount];
}

template BStringList2 {
	<3E94D222-13F8-427c-8BCA-F4152BE7DD17>
	DWORD       dwCount;
	array BString firstList[dwCount];
	array BString secondList[dwCount];
}

# Species attributes: the first record, its extension, and the block of 40 words.
template FishAtt {
	<B5AB9E3E-A4B6-4886-AF5C-DD86BECF80C9>
	float       fSchoolPower;
	float       fNormalSpeed;
	float       fMaxSpeed;
}

template FishAtt1 {
	<B5AB9E3E-A4B6-4886-AF5C-DD86BECF80C8>
	float       fSchoolPower;
	float       fNormalSpeed;
	float       fMaxSpeed;
	float       fNormalWaveSize;
	float       fNormalFreq;
	float       fElasticity;
	array char  bBool[4];
	array DWORD reserve[13];
}

template FishAtt2 {
	<B5AB9E3E-A4B6-4886-AF5C-DD86BECF80C7>
	array DWORD reserve[40];
}

# A named deformer of the body, holding one part controller as its child.
template SubDeformer {
	<DEEC5A7D-D370-4f3c-A1BA-7BEE291AA274>
	[ ... ]
}

template BoxWaveControl {
	<7EF90C33-8180-450a-9E05-FE08FA5CBDF1>
	float       fSecondRatio;
	float       fFalloffRatio;
	float       fMainLength;
	float       fWaveSize;
	float       fSpeed;
	float       fFreq;
	DWORD       iMainAxie;
	DWORD       iFalloffAxie;
	DWORD       iWaveSizeAxie;
	VRVector    min;
	VRVector    max;
}

template MorphControl {
	<430F8B39-6E2E-47a4-AB79-CD610E64C9D9>
	float       fFreq;
	DWORD       dwStopPoint;
	float       fStopTime;
	array char  bBool[4];
	array DWORD reserve[6];
}

template HingeControl {
	<B52742EE-5045-4878-803A-DEA02DABDB3D>
	float       fWaveNumber;
	float       fSpeed;
	float       fUpFrom;
	float       fUpTo;
	float       fDownFrom;
	float       fDownTo;
	DWORD       iHingeAxis;
	float       fSleepTime;
	float       fInitPhase;
	VRVector    min;
	VRVector    max;
	VRVector    vHingePoint;
}

# Counts, marker boxes with their names and packed animation data.
template FishType {
	<BB27775F-B9A5-4323-8604-23682A40514B>
	DWORD       Count;
}

template GroupBox {
	<DC1E7C36-5B50-425c-9FDA-3E9028CCAED0>
	DXMATRIX    matrix;
	BString     boxName;
	[ ... ]
}

template HingeControl1 {
	<B52742EE-5045-4878-803B-DEA02DABDB3D>
	float       fWaveNumber;
	float       fSpeed;
	float       fUpFrom;
	float       fUpTo;
	float       fDownFrom;
	float       fDownTo;
	DWORD       iHingeAxis;
	float       fStopTime;
	float       fInitPhase;
	VRVector    min;
	VRVector    max;
	VRVector    vHingePoint;
	DWORD       iStopAt;
	array DWORD reserve[11];
}

template BinaryAnimationBlock {
	<B52742EE-5045-4878-803B-DEA02DABDB3E>
	DWORD       Count;
	array DWORD mass[Count];
}
)";
// The subtraction drops the NUL that ends the literal. Comments, tabs and blank lines inside the
// text count like anything else: one more space makes 3981 characters and stops the build until
// kXFileTemplatesSize follows.
static_assert(sizeof(g_XFileTemplates) - 1 == kXFileTemplatesSize);

// The last eight bytes stand in the order of the text, so AF5C-DD86BECF80C7 becomes 0xAF, 0x5C,
// 0xDD and so on. FishAtt, FishAtt1 and FishAtt2 differ in the final byte alone (C9, C8, C7), so a
// comparison has to cover all 16 bytes.
const GUID TID_FishAtt2 = {0xB5AB9E3E, 0xA4B6, 0x4886, {0xAF, 0x5C, 0xDD, 0x86, 0xBE, 0xCF, 0x80, 0xC7}};
// The template declares no members, only the open [ ... ], so its objects may hold children of any
// template.
const GUID TID_SubDeformer = {0xDEEC5A7D, 0xD370, 0x4F3C, {0xA1, 0xBA, 0x7B, 0xEE, 0x29, 0x1A, 0xA2, 0x74}};
// Six floats, three DWORDs and two VRVectors of 12 bytes each: 24 + 12 + 24 = 60.
const GUID TID_BoxWaveControl = {0x7EF90C33, 0x8180, 0x450A, {0x9E, 0x05, 0xFE, 0x08, 0xFA, 0x5C, 0xBD, 0xF1}};
// 40 bytes: three 4-byte members, the four chars of bBool and six reserved DWORDs, 12 + 4 + 24.
const GUID TID_MorphControl = {0x430F8B39, 0x6E2E, 0x47A4, {0xAB, 0x79, 0xCD, 0x61, 0x0E, 0x64, 0xC9, 0xD9}};
// 72 bytes: eight floats and iHingeAxis make 36, the three vectors another 36.
const GUID TID_HingeControl = {0xB52742EE, 0x5045, 0x4878, {0x80, 0x3A, 0xDE, 0xA0, 0x2D, 0xAB, 0xDB, 0x3D}};
// The first 72 bytes are laid out as in HingeControl, with fStopTime where that has fSleepTime;
// iStopAt follows at offset 72 and the reserve fills up to 120 bytes. The GUIDs of the two differ
// only in 803B against 803A.
const GUID TID_HingeControl1 = {0xB52742EE, 0x5045, 0x4878, {0x80, 0x3B, 0xDE, 0xA0, 0x2D, 0xAB, 0xDB, 0x3D}};
