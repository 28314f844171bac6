// What the world geometry's vertex stage hands the fragment stages. Positions: v_modelPosition in the
// node's space (shadow lookups, the general quad mapping), v_worldPosition in render space (lights),
// v_viewPosition in camera space (the G-buffer).
IN_OUT vec3 v_texCoord;
IN_OUT vec4 v_color;
IN_OUT vec3 v_normal;
IN_OUT vec3 v_worldNormal;
IN_OUT vec3 v_modelPosition;
IN_OUT vec3 v_worldPosition;
IN_OUT vec3 v_viewPosition;
IN_OUT vec4 v_reflective;
flat IN_OUT float v_isQuad;
flat IN_OUT vec3 v_quadVert1;
flat IN_OUT vec3 v_quadVert2;
flat IN_OUT vec3 v_quadVert3;
flat IN_OUT vec3 v_quadVert4;
flat IN_OUT vec4 v_quadUv12;
flat IN_OUT vec4 v_quadUv34;
