/*
 * Builds whole model files in memory, so a test can choose the box, the units and the texture. The
 * STL, PLY, Collada, FBX and glTF writers share one scheme: BoxCorners::at numbers the eight
 * corners and boxQuads lists the faces by those numbers, so the two must change together. IFC
 * describes the box as an extruded rectangle instead: ifcModel writes the frame, ifcBoxSolid the
 * body, and ifcBox joins them. Units and up axis are only declared in the files; the coordinates
 * are written as given.
 */
#pragma once
// Small model files of axis-aligned boxes in the formats the packer reads,
// written as text (or bytes) by the tests themselves.
#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace testsupport {

using Corner = std::array<float, 3>;

// lo must not exceed hi on any axis, or the quads no longer face outwards and the IFC lengths turn
// negative.
struct BoxCorners {
    Corner lo, hi;
    // Bits 0, 1 and 2 of the index choose hi over lo for x, y and z: corner 5 is binary 101, so it
    // has high x, low y and high z.
    Corner at(int i) const { return {i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]}; }
};

// Outward quads over the corners of BoxCorners::at.
inline const int (&boxQuads())[6][4]
{
    // The order round each quad sets its normal. The first one runs 0, 2, 3, 1 on the low z side,
    // going +y and then +x, which points to -z and so out of the box.
    static const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    return quads;
}

// Nine significant digits are enough to read the same float back.
inline QByteArray num(float v) { return QByteArray::number(double(v), 'g', 9); }

// A STEP real: always with its decimal point.
inline QByteArray stepReal(float v)
{
    // A whole number such as 3 leaves num as "3" and would be read as a STEP integer; here it
    // becomes "3.", while 2.5 passes unchanged.
    QByteArray s = num(v);
    if (!s.contains('.') && !s.contains('e')) s += '.';
    return s;
}

inline QByteArray stlBox(const BoxCorners &b)
{
    QByteArray s = "solid box\n";
    for (const auto &q : boxQuads())
        for (const int tri : {0, 1}) {
            // The zero normal leaves it to the reader to work out the direction from the order of
            // the vertices.
            s += "facet normal 0 0 0\nouter loop\n";
            // Splits the quad into a fan from its first corner: 0, 1, 2 for tri 0 and 0, 2, 3 for
            // tri 1.
            for (int k : {0, 1 + tri, 2 + tri}) {
                const Corner c = b.at(q[k]);
                s += "vertex " + num(c[0]) + ' ' + num(c[1]) + ' ' + num(c[2]) + '\n';
            }
            s += "endloop\nendfacet\n";
        }
    return s + "endsolid box\n";
}

inline QByteArray plyBox(const BoxCorners &b)
{
    QByteArray s = "ply\nformat ascii 1.0\nelement vertex 8\nproperty float x\nproperty float y\nproperty float z\n"
                   "element face 6\nproperty list uchar int vertex_indices\nend_header\n";
    // The faces refer to vertices by position in this list, so it must follow the numbering of
    // BoxCorners::at.
    for (int i = 0; i < 8; ++i) {
        const Corner c = b.at(i);
        s += num(c[0]) + ' ' + num(c[1]) + ' ' + num(c[2]) + '\n';
    }
    // The faces stay quads, hence the leading 4 on each line; a reader that needs triangles has to
    // split them itself.
    for (const auto &q : boxQuads())
        s += "4 " + QByteArray::number(q[0]) + ' ' + QByteArray::number(q[1]) + ' ' + QByteArray::number(q[2]) + ' ' +
             QByteArray::number(q[3]) + '\n';
    return s;
}

// A Collada file of one box node; upAxis is "Y_UP" or "Z_UP". With a
// texture file name the box's material shows that image.
inline QByteArray daeBox(const BoxCorners &b, const char *upAxis, const QByteArray &textureFile = {},
                         float metresPerUnit = 1.0f)
{
    QByteArray pos, idx;
    for (int i = 0; i < 8; ++i) {
        const Corner c = b.at(i);
        pos += num(c[0]) + ' ' + num(c[1]) + ' ' + num(c[2]) + ' ';
    }
    // Six quads of two triangles give 36 indices, which the fixed count of 12 triangles below
    // relies on.
    for (const auto &q : boxQuads())
        for (int k : {0, 1, 2, 0, 2, 3}) idx += QByteArray::number(q[k]) + ' ';
    const bool textured = !textureFile.isEmpty();
    const QByteArray material =
        textured ? QByteArray(R"(<library_images><image id="img" name="img"><init_from>)") + textureFile +
                       R"(</init_from></image></library_images>
<library_effects><effect id="fx"><profile_COMMON>
<newparam sid="surf"><surface type="2D"><init_from>img</init_from></surface></newparam>
<newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>
<technique sid="common"><lambert><diffuse><texture texture="samp" texcoord="UV"/></diffuse></lambert></technique>
</profile_COMMON></effect></library_effects>
<library_materials><material id="mat" name="mat"><instance_effect url="#fx"/></material></library_materials>
)"
                 : QByteArray();
    // The symbol "m" must match the material attribute of the triangles element, as that is what
    // ties the mesh to the material.
    const QByteArray bind = textured ? R"(<bind_material><technique_common><instance_material symbol="m" target="#mat"/>)"
                                       R"(</technique_common></bind_material>)"
                                     : "";
    // The meter attribute scales what a reader sees, not the numbers: with 0.001, a corner written
    // as 1000 lies at 1 m.
    return QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><unit name="unit" meter=")") + num(metresPerUnit) + R"("/><up_axis>)" +
           upAxis + R"(</up_axis></asset>
)" + material + R"(<library_geometries><geometry id="g" name="g"><mesh>
<source id="g-pos"><float_array id="g-pos-a" count="24">)" +
           pos + R"(</float_array>
<technique_common><accessor source="#g-pos-a" count="8" stride="3">
<param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
</accessor></technique_common></source>
<vertices id="g-v"><input semantic="POSITION" source="#g-pos"/></vertices>
<triangles count="12" material="m"><input semantic="VERTEX" source="#g-v" offset="0"/><p>)" +
           idx + R"(</p></triangles>
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="scene"><node id="box" name="box">
<instance_geometry url="#g">)" + bind + R"(</instance_geometry></node></visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
}

// An ASCII FBX file of one box model; upAxis 1 is Y up, 2 is Z up. With a
// PNG the box's material shows it, the image held in the file itself.
// centimetresPerUnit is the file's UnitScaleFactor (100: metres).
inline QByteArray fbxBox(const BoxCorners &b, int upAxis, const QByteArray &png = {}, float centimetresPerUnit = 100)
{
    QByteArray pos, idx;
    for (int i = 0; i < 8; ++i) {
        const Corner c = b.at(i);
        pos += QByteArray(i ? "," : "") + num(c[0]) + ',' + num(c[1]) + ',' + num(c[2]);
    }
    // One flag serves all quads, because the indices form a single comma-separated list across
    // polygon ends.
    bool first = true;
    for (const auto &q : boxQuads()) {
        // The last index of a polygon is stored as -(index + 1).
        for (int k = 0; k < 4; ++k) {
            // The negative last index marks the end of a polygon: the quad 0, 2, 3, 1 is written
            // as 0,2,3,-2.
            idx += QByteArray(first ? "" : ",") + QByteArray::number(k == 3 ? -q[k] - 1 : q[k]);
            first = false;
        }
    }
    const QByteArray up = QByteArray::number(upAxis);
    // The front axis has to differ from the up axis: with Z up it is Y with sign -1, with Y up it
    // is Z with sign 1.
    const QByteArray front = upAxis == 2 ? "1" : "2";
    // The Connections section ties the objects together by number: geometry 1000 to model 2000,
    // and that to the root 0. With a PNG, video 5000 feeds texture 4000, which drives the
    // DiffuseColor of material 3000 on the model. The same test for an empty PNG guards the
    // material layer, the objects and their connections, so that none refers to a missing one.
    return QByteArray(R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXHeaderVersion: 1003
	FBXVersion: 7400
}
GlobalSettings:  {
	Version: 1000
	Properties70:  {
		P: "UpAxis", "int", "Integer", "",)") + up + R"(
		P: "UpAxisSign", "int", "Integer", "",1
		P: "FrontAxis", "int", "Integer", "",)" + front + R"(
		P: "FrontAxisSign", "int", "Integer", "",)" + (upAxis == 2 ? "-1" : "1") + R"(
		P: "CoordAxis", "int", "Integer", "",0
		P: "CoordAxisSign", "int", "Integer", "",1
		P: "UnitScaleFactor", "double", "Number", "",)" + num(centimetresPerUnit) + R"(
	}
}
Objects:  {
	Geometry: 1000, "Geometry::box", "Mesh" {
		Vertices: *24 {
			a: )" + pos + R"(
		}
		PolygonVertexIndex: *24 {
			a: )" + idx + R"(
		}
		GeometryVersion: 124
)" + (png.isEmpty() ? QByteArray() : QByteArray(R"(		LayerElementMaterial: 0 {
			Version: 101
			Name: ""
			MappingInformationType: "AllSame"
			ReferenceInformationType: "IndexToDirect"
			Materials: *1 {
				a: 0
			}
		}
		Layer: 0 {
			Version: 100
			LayerElement:  {
				Type: "LayerElementMaterial"
				TypedIndex: 0
			}
		}
)")) + R"(	}
	Model: 2000, "Model::box", "Mesh" {
		Version: 232
	}
)" + (png.isEmpty() ? QByteArray() : QByteArray(R"(	Material: 3000, "Material::mat", "" {
		Version: 102
		ShadingModel: "lambert"
	}
	Texture: 4000, "Texture::tex", "" {
		Type: "TextureVideoClip"
		Version: 202
		TextureName: "Texture::tex"
		FileName: "tex.png"
		RelativeFilename: "tex.png"
	}
	Video: 5000, "Video::tex", "Clip" {
		Type: "Clip"
		FileName: "tex.png"
		RelativeFilename: "tex.png"
		Content: ")") + png.toBase64() + R"("
	}
)") + R"(}
Connections:  {
	C: "OO",2000,0
	C: "OO",1000,2000
)" + (png.isEmpty() ? QByteArray() : QByteArray(R"(	C: "OO",3000,2000
	C: "OP",4000,3000, "DiffuseColor"
	C: "OO",5000,4000
)")) + R"(}
)";
}

// An IFC file (Z-up, as IFC is) of the given products on a site, in metres
// or millimetres. Entities #1 to #29 are taken: #20 is the geometric
// context, #21 the origin's placement, #22 the origin, #26 the site's
// placement, #6 the owner history. contained lists the products' entities.
inline QByteArray ifcModel(const QByteArray &products, const QByteArray &contained, bool millimetres = false)
{
    // Products must number their entities from #30 and end with a line break, as ENDSEC follows
    // them directly. The contained text goes into the list of relation #28 as it stands, so
    // several entities are separated by commas. Choosing millimetres changes the declared unit
    // only; the caller supplies coordinates to match.
    return QByteArray(R"(ISO-10303-21;
HEADER;
FILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');
FILE_NAME('box.ifc','2024-01-01T00:00:00',(''),(''),'','','');
FILE_SCHEMA(('IFC2X3'));
ENDSEC;
DATA;
#2=IFCPERSON($,$,'',$,$,$,$,$);
#3=IFCORGANIZATION($,'o',$,$,$);
#4=IFCPERSONANDORGANIZATION(#2,#3,$);
#5=IFCAPPLICATION(#3,'1','t','t');
#6=IFCOWNERHISTORY(#4,#5,$,.ADDED.,$,$,$,0);
#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',#6,'P',$,$,$,$,(#20),#10);
#10=IFCUNITASSIGNMENT((#11));
#11=IFCSIUNIT(*,.LENGTHUNIT.,)") + (millimetres ? ".MILLI." : "$") + R"(,.METRE.);
#20=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#21,$);
#21=IFCAXIS2PLACEMENT3D(#22,$,$);
#22=IFCCARTESIANPOINT((0.,0.,0.));
#25=IFCSITE('2kTvXnbbzCWw8lcMd1dR4o',#6,'site',$,$,#26,$,$,.ELEMENT.,$,$,$,$,$);
#26=IFCLOCALPLACEMENT($,#21);
#27=IFCRELAGGREGATES('3kTvXnbbzCWw8lcMd1dR4o',#6,$,$,#1,(#25));
#28=IFCRELCONTAINEDINSPATIALSTRUCTURE('4kTvXnbbzCWw8lcMd1dR4o',#6,$,$,()" + contained + R"(),#25);
)" + products + R"(ENDSEC;
END-ISO-10303-21;
)";
}

// The body of a box: entity #<first> is an extruded rectangle, using the
// entities up to first + 6.
inline QByteArray ifcBoxSolid(const BoxCorners &b, int first)
{
    // Gives the reference at offset k: with first = 42, e(0) is #42 and e(6) is #48. The caller
    // must keep all seven numbers free.
    auto e = [first](int k) { return "#" + QByteArray::number(first + k); };
    // A rectangle profile is centred on its placement, so the box is given by centre and size: x
    // from 1 to 3 becomes width 2 about centre 2. The base sits at the low z and the depth is high
    // z minus low z. Entities may be referred to before they are defined, so their order here does
    // not matter.
    return e(0) + "=IFCEXTRUDEDAREASOLID(" + e(1) + ',' + e(2) + ',' + e(3) + ',' + stepReal(b.hi[2] - b.lo[2]) +
           ");\n" + e(2) + "=IFCAXIS2PLACEMENT3D(" + e(4) + ",$,$);\n" + e(4) + "=IFCCARTESIANPOINT((0.,0.," +
           stepReal(b.lo[2]) + "));\n" + e(1) + "=IFCRECTANGLEPROFILEDEF(.AREA.,$," + e(5) + ',' +
           stepReal(b.hi[0] - b.lo[0]) + ',' + stepReal(b.hi[1] - b.lo[1]) + ");\n" + e(5) + "=IFCAXIS2PLACEMENT2D(" +
           e(6) + ",$);\n" + e(6) + "=IFCCARTESIANPOINT((" + stepReal((b.lo[0] + b.hi[0]) / 2) + ',' +
           stepReal((b.lo[1] + b.hi[1]) / 2) + "));\n" + e(3) + "=IFCDIRECTION((0.,0.,1.));\n";
}

// One box-shaped element: a rectangle extruded upwards.
inline QByteArray ifcBox(const BoxCorners &b, bool millimetres = false)
{
    // The body starts at 42 because the shape representation #41 names #42 as its item; the two
    // numbers must change together.
    return ifcModel(QByteArray(R"(#30=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',#6,'box',$,$,#31,#40,$,$);
#31=IFCLOCALPLACEMENT(#26,#21);
#40=IFCPRODUCTDEFINITIONSHAPE($,$,(#41));
#41=IFCSHAPEREPRESENTATION(#20,'Body','SweptSolid',(#42));
)") + ifcBoxSolid(b, 42),
                    "#30", millimetres);
}

// The name goes into the JSON as it stands, so it must hold no quotes or backslashes.
struct GltfNode {
    QByteArray name;
    // An offset for the shared mesh, not a corner: a node at (5, 0, 0) shows the same box moved by
    // 5 along x.
    Corner translation;
};

// A glTF 2.0 model of one box mesh used by the given nodes, with its buffer
// and an optional PNG texture embedded as data URIs; binary gives the GLB
// form (buffer and image in its binary chunk).
inline QByteArray gltfBox(const BoxCorners &b, const std::vector<GltfNode> &nodes, const QByteArray &png = {},
                          bool binary = false)
{
    QByteArray bin;
    // Copies the bytes as they lie in memory, which fits glTF's little-endian buffers on a
    // little-endian host.
    auto putF = [&bin](float v) { bin.append(reinterpret_cast<const char *>(&v), 4); };
    for (int i = 0; i < 8; ++i)
        for (float v : b.at(i)) putF(v);
    // Texture coordinates follow the x and y bits of the corner number, so the image lies straight
    // on the two z faces; corners differing only in z share a coordinate.
    for (int i = 0; i < 8; ++i) {
        putF(i & 1 ? 1.0f : 0.0f);
        putF(i & 2 ? 1.0f : 0.0f);
    }
    // Positions take 8 * 12 = 96 bytes and texture coordinates 8 * 8 = 64, so the indices start at
    // 160. The buffer views below repeat 96 and 64 as literals and must agree.
    const int uvOffset = 8 * 12, idxOffset = uvOffset + 8 * 8;
    for (const auto &q : boxQuads())
        for (int k : {0, 1, 2, 0, 2, 3}) {
            const quint16 i = quint16(q[k]);
            bin.append(reinterpret_cast<const char *>(&i), 2);
        }
    const int idxBytes = 36 * 2;
    // Rounds up to a multiple of 4. The data so far ends at 160 + 72 = 232, which is already
    // aligned, so no filler is added unless the layout changes.
    const int imageOffset = (bin.size() + 3) & ~3;
    // Only the binary form keeps the image in the buffer; the text form puts it into the JSON as a
    // data URI.
    if (binary && !png.isEmpty()) {
        bin.append(QByteArray(imageOffset - bin.size(), '\0'));
        bin += png;
    }
    while (bin.size() % 4) bin += '\0';
    const Corner lo = b.lo, hi = b.hi;

    QByteArray j = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[)";
    // Every node is listed as a root of the scene, so the translations do not build on one
    // another.
    for (size_t i = 0; i < nodes.size(); ++i) j += QByteArray(i ? "," : "") + QByteArray::number(int(i));
    j += "]}],\"nodes\":[";
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Corner &t = nodes[i].translation;
        j += QByteArray(i ? "," : "") + "{\"name\":\"" + nodes[i].name + "\",\"mesh\":0,\"translation\":[" + num(t[0]) +
             ',' + num(t[1]) + ',' + num(t[2]) + "]}";
    }
    j += R"(],"meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2)";
    if (!png.isEmpty()) j += ",\"material\":0";
    j += "}]}],";
    if (!png.isEmpty()) {
        j += R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],)"
             R"("textures":[{"source":0}],"images":[)";
        // View 3 is the one after positions, texture coordinates and indices; it is added further
        // down under the same condition.
        if (binary)
            j += R"({"bufferView":3,"mimeType":"image/png"}],)";
        else
            j += "{\"uri\":\"data:image/png;base64," + png.toBase64() + "\"}],";
    }
    // The length is taken after the padding, so nothing may be added to the buffer from here on.
    j += "\"buffers\":[{\"byteLength\":" + QByteArray::number(bin.size());
    // Without a uri, the first buffer of a GLB file means its binary chunk.
    if (!binary) j += ",\"uri\":\"data:application/octet-stream;base64," + bin.toBase64() + "\"";
    j += "}],\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":96},"
         "{\"buffer\":0,\"byteOffset\":" +
         QByteArray::number(uvOffset) + ",\"byteLength\":64},{\"buffer\":0,\"byteOffset\":" +
         QByteArray::number(idxOffset) + ",\"byteLength\":" + QByteArray::number(idxBytes) + "}";
    // Gives the image's exact size, leaving out the padding behind it.
    if (binary && !png.isEmpty())
        j += ",{\"buffer\":0,\"byteOffset\":" + QByteArray::number(imageOffset) +
             ",\"byteLength\":" + QByteArray::number(png.size()) + "}";
    // The component types must match what was written above: 5126 is a 32-bit float, as putF
    // appends, and 5123 an unsigned 16-bit index. glTF requires min and max for positions, and the
    // box corners are exactly those.
    j += "],\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":8,\"type\":\"VEC3\",\"min\":[" +
         num(lo[0]) + ',' + num(lo[1]) + ',' + num(lo[2]) + "],\"max\":[" + num(hi[0]) + ',' + num(hi[1]) + ',' +
         num(hi[2]) +
         "]},{\"bufferView\":1,\"componentType\":5126,\"count\":8,\"type\":\"VEC2\"},"
         "{\"bufferView\":2,\"componentType\":5123,\"count\":36,\"type\":\"SCALAR\"}]}";
    // GLB chunks must be multiples of 4 bytes long; the JSON is filled up with spaces, which leave
    // its meaning unchanged.
    if (!binary) return j;

    while (j.size() % 4) j += ' ';
    QByteArray glb;
    auto put32 = [&glb](quint32 v) { glb.append(reinterpret_cast<const char *>(&v), 4); };
    put32(0x46546C67); // "glTF"
    put32(2);
    // The total counts the 12-byte file header and an 8-byte header for each of the two chunks.
    // Both sizes are taken after padding, so they match the bytes appended below.
    put32(quint32(12 + 8 + j.size() + 8 + bin.size()));
    put32(quint32(j.size()));
    put32(0x4E4F534A); // "JSON"
    glb += j;
    put32(quint32(bin.size()));
    put32(0x004E4942); // "BIN\0"
    glb += bin;
    return glb;
}

} // namespace testsupport
