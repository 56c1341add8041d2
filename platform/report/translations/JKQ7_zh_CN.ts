<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>JKQDataStore</name>
    <message>
        <source>no data file %1</source>
        <translation>没有数据文件 %1</translation>
    </message>
</context>
<context>
    <name>JKQDesignerBaseWindow</name>
    <message>
        <source>Report Designer</source>
        <translation>报表设计器</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>设计</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>打开(&amp;O)...</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>另存为(&amp;A)...</translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>预览(&amp;P)</translation>
    </message>
    <message>
        <source>Insert Row</source>
        <translation>插入行</translation>
    </message>
    <message>
        <source>Remove Row</source>
        <translation>删除行</translation>
    </message>
    <message>
        <source>Insert Column</source>
        <translation>插入列</translation>
    </message>
    <message>
        <source>Remove Column</source>
        <translation>删除列</translation>
    </message>
    <message>
        <source>Cell</source>
        <translation>单元格</translation>
    </message>
    <message>
        <source>Width (0.1 mm):</source>
        <translation>宽度(0.1毫米):</translation>
    </message>
    <message>
        <source>auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>格式:</translation>
    </message>
    <message>
        <source>Field</source>
        <translation>字段</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Page Header</source>
        <translation>页眉</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>明细</translation>
    </message>
    <message>
        <source>Page Footer</source>
        <translation>页脚</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(无)</translation>
    </message>
    <message>
        <source>%1: lines %2 %3 %4 %5</source>
        <translation>%1: 边线 %2 %3 %4 %5</translation>
    </message>
    <message>
        <source>The template has no file.</source>
        <translation>模板尚未指定文件。</translation>
    </message>
    <message>
        <source>Save Template</source>
        <translation>保存模板</translation>
    </message>
    <message>
        <source>Report Templates (*.jkq)</source>
        <translation>报表模板 (*.jkq)</translation>
    </message>
    <message>
        <source>Open Template</source>
        <translation>打开模板</translation>
    </message>
</context>
<context>
    <name>JKQExport</name>
    <message>
        <source>unknown export provider &quot;%1&quot;</source>
        <translation>未知的导出方式“%1”</translation>
    </message>
    <message>
        <source>unknown spreadsheet option &quot;%1&quot;</source>
        <translation>未知的表格选项“%1”</translation>
    </message>
    <message>
        <source>the export names no file</source>
        <translation>导出未指定文件</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>无法写入 %1: %2</translation>
    </message>
    <message>
        <source>cannot start the PDF %1</source>
        <translation>无法创建 PDF 文件 %1</translation>
    </message>
</context>
<context>
    <name>JKQMetaData</name>
    <message>
        <source>the root element is not Report</source>
        <translation>根元素不是 Report</translation>
    </message>
    <message>
        <source>no Report element</source>
        <translation>没有 Report 元素</translation>
    </message>
    <message>
        <source>document type declarations are not allowed</source>
        <translation>不允许文档类型声明</translation>
    </message>
    <message>
        <source>entity references are not allowed</source>
        <translation>不允许实体引用</translation>
    </message>
    <message>
        <source>bad report template (line %1): %2</source>
        <translation>报表模板有误(第 %1 行): %2</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot; of %3 is not a number from %4 to %5</source>
        <translation>%3 的 %1“%2”不是 %4 到 %5 之间的数</translation>
    </message>
    <message>
        <source>elements nested too deep</source>
        <translation>元素嵌套过深</translation>
    </message>
    <message>
        <source>too many cell formats</source>
        <translation>单元格格式过多</translation>
    </message>
    <message>
        <source>more than %1 cells</source>
        <translation>单元格超过 %1 个</translation>
    </message>
    <message>
        <source>a cell outside its grid</source>
        <translation>单元格超出表格范围</translation>
    </message>
    <message>
        <source>the margins leave no room on the paper</source>
        <translation>页边距过大,纸张上没有可用空间</translation>
    </message>
    <message>
        <source>cannot open report template %1: %2</source>
        <translation>无法打开报表模板 %1: %2</translation>
    </message>
    <message>
        <source>report template %1 is larger than %2 bytes</source>
        <translation>报表模板 %1 大于 %2 字节</translation>
    </message>
    <message>
        <source>report template larger than %1 bytes</source>
        <translation>报表模板大于 %1 字节</translation>
    </message>
    <message>
        <source>cannot write report template %1: %2</source>
        <translation>无法写入报表模板 %1: %2</translation>
    </message>
</context>
<context>
    <name>JKQReportWidget</name>
    <message>
        <source>The printer could not be started.</source>
        <translation>无法启动打印机。</translation>
    </message>
    <message>
        <source>No report template is loaded.</source>
        <translation>尚未加载报表模板。</translation>
    </message>
</context>
</TS>
