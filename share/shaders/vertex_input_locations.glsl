// The vertex input locations of every program that can draw from one vertex array. A mesh's full, depth-only,
// shadow and ghost programs all draw from the mesh's arrays, and an array connects each location to one
// attribute for all of its programs: each of these shaders declares its inputs at the locations named here.
#define LOCATION_POSITION 0
#define LOCATION_NORMAL 1
#define LOCATION_COLOR 2
#define LOCATION_TEX_COORD 3
#define LOCATION_REFLECTIVE 4
#define LOCATION_IS_QUAD 5
#define LOCATION_QUAD_VERT1 6
#define LOCATION_QUAD_VERT2 7
#define LOCATION_QUAD_VERT3 8
#define LOCATION_QUAD_VERT4 9
#define LOCATION_QUAD_UV12 10
#define LOCATION_QUAD_UV34 11
#define LOCATION_BONE_INDEX 12
// Four locations, one per column, 12 to 15: only the instanced sprites have it, and they have no bones.
#define LOCATION_MODEL_MATRIX 12
