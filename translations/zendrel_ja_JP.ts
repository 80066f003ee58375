<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>A2DData</name>
    <message>
        <source>%1 holds more records than memory can take; the file is not loaded.</source>
        <translation>%1 のレコードはメモリに収まりません。このファイルは読み込みません。</translation>
    </message>
    <message>
        <source>%1 has a line of more than %L2 characters; the file is not loaded.</source>
        <translation>%1 に %L2 文字を超える行があります。このファイルは読み込みません。</translation>
    </message>
    <message>
        <source>row %1: %L2 records, %L3 announced</source>
        <translation>行 %1: レコード %L2 件、AXIS による予告 %L3 件</translation>
    </message>
    <message>
        <source>%1; the records beyond are not mapped.</source>
        <translation>%1。超過分のレコードはマップに使いません。</translation>
    </message>
    <message>
        <source>%1; the pixels without a record are mapped as absorbance -1.</source>
        <translation>%1。レコードのないピクセルは吸光度 -1 としてマップします。</translation>
    </message>
    <message>
        <source>%1 is not a 2-D data file: no &quot;AXIS&quot; 0 and 1 comments with positive counts before a first data line.</source>
        <translation>%1 は2次元データファイルではありません。最初のデータ行より前に、正の点数を持つ &quot;AXIS&quot; 0 と 1 のコメントがありません。</translation>
    </message>
</context>
<context>
    <name>AEPoint</name>
    <message>
        <source>Frame</source>
        <translation>エネルギー点</translation>
    </message>
    <message>
        <source>No. </source>
        <translation>No. </translation>
    </message>
    <message>
        <source>Use</source>
        <translation>使用</translation>
    </message>
    <message>
        <source>  Energy(eV)</source>
        <translation>  エネルギー[eV]</translation>
    </message>
    <message>
        <source>  V. Point</source>
        <translation>  変化点</translation>
    </message>
    <message>
        <source>   T. Rat.</source>
        <translation>   膜厚比計算</translation>
    </message>
    <message>
        <source>   mut(Blank)</source>
        <translation>  μt(ブランク)</translation>
    </message>
    <message>
        <source>  mut(Ref 1)</source>
        <translation>  μt(標準1)</translation>
    </message>
    <message>
        <source>  mut(Ref 2)</source>
        <translation>  μt(標準2)</translation>
    </message>
    <message>
        <source>  mut(Target)</source>
        <translation>  μt(未知試料)</translation>
    </message>
    <message>
        <source>   2D </source>
        <translation>   2次元データ</translation>
    </message>
</context>
<context>
    <name>AFileSelect</name>
    <message>
        <source>Frame</source>
        <translation>ファイル選択</translation>
    </message>
    <message>
        <source>File</source>
        <translation>ファイル名</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>消去</translation>
    </message>
    <message>
        <source>Sel.</source>
        <translation>選択</translation>
    </message>
    <message>
        <source>Data Files (*.dat)</source>
        <translation>データファイル (*.dat)</translation>
    </message>
    <message>
        <source>All (* *.*)</source>
        <translation>すべて (* *.*)</translation>
    </message>
</context>
<context>
    <name>AXafsData</name>
    <message>
        <source>%1: line %2 has a number of more than %3 characters; the file is not read.</source>
        <translation>%1: %2 行目に %3 文字を超える数値があります。このファイルは読み込みません。</translation>
    </message>
    <message>
        <source>%1: the lattice spacing &quot;D= %2&quot; makes energies that are not finite; the spectrum is not valid.</source>
        <translation>%1: 格子面間隔 &quot;D= %2&quot; ではエネルギーが有限になりません。このスペクトルは無効です。</translation>
    </message>
    <message numerus="yes">
        <source>%n with an intensity of 0</source>
        <translation>
            <numerusform>強度が 0 の点 %n 点</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with a negative intensity</source>
        <translation>
            <numerusform>強度が負の点 %n 点</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with an intensity that is not a finite number</source>
        <translation>
            <numerusform>強度が有限の数でない点 %n 点</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n read with the lattice spacing &quot;D= %1&quot;</source>
        <translation>
            <numerusform>格子面間隔 &quot;D= %1&quot; で読んだ点 %n 点</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: of %2 points, %3; their values are used as read.</source>
        <translation>%1: %2 点のうち %3。値は読み込んだまま使います。</translation>
    </message>
</context>
<context>
    <name>AXafsFileSelect</name>
    <message>
        <source>mut</source>
        <translation>μt</translation>
    </message>
    <message>
        <source>Eng.[eV]</source>
        <translation>E[eV]</translation>
    </message>
    <message>
        <source>Edge Jump(1) : %1</source>
        <translation>エッジジャンプ(1) : %1</translation>
    </message>
    <message>
        <source>Edge Jump(2) : %1</source>
        <translation>エッジジャンプ(2) : %1</translation>
    </message>
    <message>
        <source>Spectrum</source>
        <translation>スペクトル</translation>
    </message>
    <message>
        <source>Victoreen, pre-edge</source>
        <translation>Victoreen（エッジ前）</translation>
    </message>
    <message>
        <source>Victoreen, post-edge</source>
        <translation>Victoreen（エッジ後）</translation>
    </message>
</context>
<context>
    <name>Body</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>MainWindow</source>
        <translation>4点法データ解析</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>終了(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>表示(&amp;V)</translation>
    </message>
    <message>
        <source>Show &amp;Graphs</source>
        <translation>グラフ表示(&amp;G)</translation>
    </message>
    <message>
        <source>&amp;Messages</source>
        <translation>メッセージ(&amp;M)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>ヘルプ(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Documentation</source>
        <translation>説明書(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;About zendrel</source>
        <translation>zendrel について(&amp;A)</translation>
    </message>
    <message>
        <source>About &amp;Qt</source>
        <translation>Qt について(&amp;Q)</translation>
    </message>
    <message>
        <source>Documentation</source>
        <translation>説明書</translation>
    </message>
    <message>
        <source>The documentation (README.md) is not installed.</source>
        <translation>説明書(README.md)がインストールされていません。</translation>
    </message>
    <message>
        <source>No program could be started to show %1.</source>
        <translation>%1 を表示するプログラムを起動できませんでした。</translation>
    </message>
    <message>
        <source>About zendrel</source>
        <translation>zendrel について</translation>
    </message>
    <message>
        <source>&lt;h3&gt;zendrel %1&lt;/h3&gt;&lt;p&gt;Finds the valence of an element from transmission X-ray absorption spectra and two-dimensional absorption images.&lt;/p&gt;&lt;p&gt;Built with Qt %2, running on Qt %3.&lt;/p&gt;&lt;p&gt;Licence: %4, free to use, change and pass on; the full text is in the file LICENSE beside the README.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;zendrel %1&lt;/h3&gt;&lt;p&gt;透過X線吸収スペクトルと2次元吸収像から元素の価数を求めます。&lt;/p&gt;&lt;p&gt;Qt %2 でビルド、Qt %3 で実行中。&lt;/p&gt;&lt;p&gt;ライセンス: %4（自由に使用・改変・再配布できます。全文は README と同じ場所のファイル LICENSE にあります）&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&amp;Open job...</source>
        <translation>ジョブを開く(&amp;O)...</translation>
    </message>
    <message>
        <source>&amp;Save job as...</source>
        <translation>名前を付けてジョブを保存(&amp;S)...</translation>
    </message>
    <message>
        <source>&amp;Recent jobs</source>
        <translation>最近のジョブ(&amp;R)</translation>
    </message>
    <message>
        <source>Open job</source>
        <translation>ジョブを開く</translation>
    </message>
    <message>
        <source>Job files (*.json);;All files (*)</source>
        <translation>ジョブファイル (*.json);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Save job as</source>
        <translation>名前を付けてジョブを保存</translation>
    </message>
    <message>
        <source>The job %1 cannot be opened: %2</source>
        <translation>ジョブ %1 を開けません: %2</translation>
    </message>
    <message>
        <source>Opened the job %1.</source>
        <translation>ジョブ %1 を開きました。</translation>
    </message>
    <message numerus="yes">
        <source>The job lists %n sample(s); the panel holds what they share.</source>
        <translation>
            <numerusform>このジョブには %n 個のサンプルがあります。パネルにはそれらに共通する設定が入っています。</numerusform>
        </translation>
    </message>
    <message>
        <source>The job could not be saved as %1: %2</source>
        <translation>ジョブを %1 として保存できませんでした: %2</translation>
    </message>
    <message>
        <source>Saved the job as %1.</source>
        <translation>ジョブを %1 として保存しました。</translation>
    </message>
    <message>
        <source>Job file</source>
        <translation>ジョブファイル</translation>
    </message>
    <message>
        <source>Save all &amp;plots...</source>
        <translation>すべてのプロットを保存(&amp;P)...</translation>
    </message>
    <message>
        <source>Follow a &amp;live measurement...</source>
        <translation>ライブ測定を追跡(&amp;L)...</translation>
    </message>
    <message>
        <source>Save all plots into</source>
        <translation>すべてのプロットの保存先</translation>
    </message>
    <message>
        <source>Save all plots</source>
        <translation>すべてのプロットを保存</translation>
    </message>
    <message>
        <source>Written: %1.</source>
        <translation>書き出しました: %1。</translation>
    </message>
</context>
<context>
    <name>DispABase</name>
    <message>
        <source>TextLabel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>x-title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>y-title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> x:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>y:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>P/D</source>
        <translation type="unfinished">P/D</translation>
    </message>
    <message>
        <source>Plot</source>
        <translation>グラフ</translation>
    </message>
    <message numerus="yes">
        <source>... %n more</source>
        <translation>
            <numerusform>… ほか %n 件</numerusform>
        </translation>
    </message>
    <message>
        <source>Save as PNG...</source>
        <translation>PNG で保存...</translation>
    </message>
    <message>
        <source>Save as SVG...</source>
        <translation>SVG で保存...</translation>
    </message>
    <message>
        <source>Save as PDF...</source>
        <translation>PDF で保存...</translation>
    </message>
    <message>
        <source>Copy image</source>
        <translation>画像をコピー</translation>
    </message>
    <message>
        <source>Save data as CSV...</source>
        <translation>データを CSV で保存...</translation>
    </message>
    <message>
        <source>Show legend</source>
        <translation>凡例を表示</translation>
    </message>
    <message>
        <source>Save plot</source>
        <translation>グラフの保存</translation>
    </message>
    <message>
        <source>Save as PNG</source>
        <translation>PNG で保存</translation>
    </message>
    <message>
        <source>Resolution [dpi]:</source>
        <translation>解像度 [dpi]:</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>PNG 画像 (*.png)</translation>
    </message>
    <message>
        <source>SVG images (*.svg)</source>
        <translation>SVG 画像 (*.svg)</translation>
    </message>
    <message>
        <source>PDF documents (*.pdf)</source>
        <translation>PDF 文書 (*.pdf)</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV ファイル (*.csv)</translation>
    </message>
    <message>
        <source>Could not write %1</source>
        <translation>%1 に書き込めませんでした</translation>
    </message>
</context>
<context>
    <name>DispArea</name>
    <message>
        <source>Plot</source>
        <translation>グラフ</translation>
    </message>
</context>
<context>
    <name>Displays</name>
    <message>
        <source>Ref1</source>
        <translation>標準1</translation>
    </message>
    <message>
        <source>Ref2</source>
        <translation>標準2</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>未知試料</translation>
    </message>
    <message>
        <source>Muts</source>
        <translation>全 μt(E)</translation>
    </message>
    <message>
        <source>LCF vs 4PS</source>
        <translation>線形結合 vs 4点法</translation>
    </message>
    <message>
        <source>t/a</source>
        <translation>相対厚さ / 価数</translation>
    </message>
    <message>
        <source>M2/M3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plots</source>
        <translation>グラフ</translation>
    </message>
    <message>
        <source>Valence histogram</source>
        <translation>価数分布</translation>
    </message>
    <message>
        <source>Histogram of t</source>
        <translation>相対厚さ分布</translation>
    </message>
    <message>
        <source>Could not write %1</source>
        <translation>%1 に書き込めませんでした</translation>
    </message>
</context>
<context>
    <name>FlaggedField</name>
    <message>
        <source>The model cannot support this result:</source>
        <translation>モデルはこの結果を裏付けられません:</translation>
    </message>
</context>
<context>
    <name>FourPs</name>
    <message>
        <source>Frame</source>
        <translation>4点データ解析</translation>
    </message>
    <message>
        <source>Data Processing</source>
        <translation>データ解析</translation>
    </message>
    <message>
        <source>Exec. and Results</source>
        <translation>実行/結果</translation>
    </message>
    <message>
        <source>Show Graphs</source>
        <translation>グラフ表示</translation>
    </message>
    <message>
        <source>XAFS spectra</source>
        <translation>XAFSスペクトル</translation>
    </message>
    <message>
        <source>Ref 1</source>
        <translation>標準1</translation>
    </message>
    <message>
        <source>Ref 2</source>
        <translation>標準2</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>未知試料</translation>
    </message>
    <message>
        <source>  of Target</source>
        <translation>  未知試料</translation>
    </message>
    <message>
        <source>Blank</source>
        <translation>ブランク</translation>
    </message>
    <message>
        <source>    II/III</source>
        <translation>価数</translation>
    </message>
    <message>
        <source>Valence</source>
        <translation>価数</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Disp. Only</source>
        <translation>表示のみ</translation>
    </message>
    <message>
        <source>2D Data</source>
        <translation>2次元データ</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Use</source>
        <translation>使用</translation>
    </message>
    <message>
        <source>V.Point</source>
        <translation>変化点</translation>
    </message>
    <message>
        <source>T.Ratio.</source>
        <translation>膜厚比計算</translation>
    </message>
    <message>
        <source>Energy[eV]</source>
        <translation>エネルギー[eV]</translation>
    </message>
    <message>
        <source>Eng.[eV]</source>
        <translation>E[eV]</translation>
    </message>
    <message>
        <source>Edge[eV]</source>
        <translation>吸収端[eV]</translation>
    </message>
    <message>
        <source>mut</source>
        <translation>μt</translation>
    </message>
    <message>
        <source>mut(Blank)</source>
        <translation>μt(ブランク)</translation>
    </message>
    <message>
        <source>mut(Ref.1)</source>
        <translation>μt(標準1)</translation>
    </message>
    <message>
        <source>mut(Ref.2)</source>
        <translation>μt(標準2)</translation>
    </message>
    <message>
        <source>mut(Target)</source>
        <translation>μt(未知試料)</translation>
    </message>
    <message>
        <source>Params for Vic. Lines</source>
        <translation>プレ/ポストエッジライン</translation>
    </message>
    <message>
        <source>Pre Edge End [eV]</source>
        <translation>プレエッジ後端(差分)[eV]</translation>
    </message>
    <message>
        <source>Post Edge Start [eV]</source>
        <translation>ポストエッジ前端(差分)[eV]</translation>
    </message>
    <message>
        <source>Use Vic</source>
        <translation>Victoreenを使用</translation>
    </message>
    <message>
        <source>mut type of References</source>
        <translation>μt計算 : 標準試料</translation>
    </message>
    <message>
        <source>No normalize</source>
        <translation>生データ</translation>
    </message>
    <message>
        <source>Normalized by edge jump</source>
        <translation>エッジジャンプで規格化</translation>
    </message>
    <message>
        <source>Sub pre Vic.</source>
        <translation>プレエッジのVicを差し引く</translation>
    </message>
    <message>
        <source>Normalized by 2 Vics </source>
        <translation>プレ/ポスト両方のVicで規格化</translation>
    </message>
    <message>
        <source>When drawing all mut</source>
        <translation>全μt表示 : </translation>
    </message>
    <message>
        <source>T Rat. Type:</source>
        <translation>膜厚比計算法</translation>
    </message>
    <message>
        <source>Mean</source>
        <translation>比の平均</translation>
    </message>
    <message>
        <source>Sum by Sum</source>
        <translation>合計/合計</translation>
    </message>
    <message>
        <source>Least Square</source>
        <translation>最小二乗</translation>
    </message>
    <message>
        <source>Least Square(NB)</source>
        <translation>最小二乗(ブランク無し)</translation>
    </message>
    <message>
        <source>Calc Type for t, mu0, and k : </source>
        <translation>t, μ0, k の計算法 : </translation>
    </message>
    <message>
        <source>Exact 4 points</source>
        <translation>4点厳密解型</translation>
    </message>
    <message>
        <source>4p Meth.</source>
        <translation>4点法</translation>
    </message>
    <message>
        <source>4ps</source>
        <translation>4点法</translation>
    </message>
    <message>
        <source>&amp;LCF</source>
        <translation>線形結合(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Calc.</source>
        <translation>計算(&amp;C)</translation>
    </message>
    <message>
        <source>C&amp;alc.</source>
        <translation>計算(&amp;A)</translation>
    </message>
    <message>
        <source>Con&amp;ds</source>
        <translation>条件表示(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;Write</source>
        <translation>作成(&amp;W)</translation>
    </message>
    <message>
        <source>Hist G.</source>
        <translation>分布表示</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動レンジ</translation>
    </message>
    <message>
        <source>From</source>
        <translation>最小</translation>
    </message>
    <message>
        <source>To</source>
        <translation>最大</translation>
    </message>
    <message>
        <source>Boxes</source>
        <translation>区間数</translation>
    </message>
    <message>
        <source>Thick</source>
        <translation>相対厚さ</translation>
    </message>
    <message>
        <source>Thick.</source>
        <translation>厚さ</translation>
    </message>
    <message>
        <source>Num.</source>
        <translation>数</translation>
    </message>
    <message>
        <source>M2</source>
        <translation>標準1</translation>
    </message>
    <message>
        <source>M3</source>
        <translation>標準2</translation>
    </message>
    <message>
        <source>Number of selected data sets %1 is not %2.</source>
        <translation>データセットが%1個選ばれています。%2個選択して下さい。</translation>
    </message>
    <message>
        <source>Can&apos;t open the file [%1]</source>
        <translation>ファイル[%1]が開けません。</translation>
    </message>
    <message>
        <source>3ps: a = %1, Valence = %2</source>
        <translation>3ps: 標準1の比率 = %1, 価数 = %2</translation>
    </message>
    <message>
        <source>a = %1, Valence = %2, t/ts = %3</source>
        <translation>標準1の比率=%1, 価数=%2, t/ts=%3</translation>
    </message>
    <message>
        <source>4ps2: a = %1, Valence = %2, t/ts = %3</source>
        <translation>4ps2: 標準1の比率=%1, 価数=%2, t/ts=%3</translation>
    </message>
    <message>
        <source>Result of LCF : %1 %2 %3</source>
        <translation>線形結合解析の結果 : %1 x 標準試料1 + %2 x 標準試料2 + %3 (定数)</translation>
    </message>
    <message>
        <source>a : (1-a) = %1 : %2,  Valence = %3</source>
        <translation>標準試料1の割合 : 標準試料2の割合 = %1 : %2, 価数 %3</translation>
    </message>
    <message>
        <source>sbys = %1, mean = %2, lsA = %3, lsB = %4, lsA(NB) = %5, lsB(NB) = %6, Vic2 = %7</source>
        <translation>合計/合計=%1, 平均=%2, 最小二乗傾き=%3, y切片=%4, 最小二乗(ブランク無し)傾き=%5, y切片=%6, Victoreen=%7</translation>
    </message>
    <message>
        <source>Vic1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vic2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-0.2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-50</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3.5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>41</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8350</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The 2D data of %1 x %2 pixels are too large to map.</source>
        <translation>%1 x %2 画素の2次元データは大きすぎて計算できません。</translation>
    </message>
    <message>
        <source>The 2D data of row %1 are %2 x %3 pixels, but those of the V Point row %4 are %5 x %6.</source>
        <translation>%1 行目の2次元データは %2 x %3 ピクセルですが、変化点の %4 行目のデータは %5 x %6 ピクセルです。</translation>
    </message>
    <message>
        <source>Nothing was written: there is no map of the current settings.</source>
        <translation>書き出していません: 現在の設定でのマップがありません。</translation>
    </message>
    <message>
        <source>Written: %1, %2 and %3.</source>
        <translation>書き出しました: %1、%2、%3。</translation>
    </message>
    <message>
        <source>Ref1</source>
        <translation>標準1</translation>
    </message>
    <message>
        <source>Ref2</source>
        <translation>標準2</translation>
    </message>
    <message>
        <source>1 point per cell</source>
        <translation>1 セルに 1 点</translation>
    </message>
    <message numerus="yes">
        <source>%n points per cell</source>
        <translation>
            <numerusform>1 セルに %n 点</numerusform>
        </translation>
    </message>
    <message>
        <source>LCF fit</source>
        <translation>LCF フィット</translation>
    </message>
    <message>
        <source>E0 and fit limits</source>
        <translation>E0 とフィット範囲</translation>
    </message>
    <message>
        <source>Rows for t/ts</source>
        <translation>t/ts に使う行</translation>
    </message>
    <message>
        <source>Other rows</source>
        <translation>その他の行</translation>
    </message>
    <message>
        <source>LCF = 4ps</source>
        <translation>LCF = 4ps</translation>
    </message>
    <message>
        <source>Comparisons</source>
        <translation>比較</translation>
    </message>
    <message>
        <source>Latest</source>
        <translation>最新</translation>
    </message>
    <message>
        <source>t/ts step by step</source>
        <translation>t/ts（合計/合計）</translation>
    </message>
    <message>
        <source>t/ts mean</source>
        <translation>t/ts（平均）</translation>
    </message>
    <message>
        <source>t/ts least squares</source>
        <translation>t/ts（最小二乗）</translation>
    </message>
    <message>
        <source>V point</source>
        <translation>V 点</translation>
    </message>
    <message>
        <source>Victoreen</source>
        <translation>Victoreen</translation>
    </message>
    <message>
        <source>Written: %1.</source>
        <translation>書き出しました: %1。</translation>
    </message>
    <message>
        <source>Image stack...</source>
        <translation>画像スタック...</translation>
    </message>
    <message>
        <source>Fill the rows from an HDF5 or TIFF image stack</source>
        <translation>HDF5 または TIFF の画像スタックから行を埋めます</translation>
    </message>
    <message>
        <source>Image stack</source>
        <translation>画像スタック</translation>
    </message>
    <message>
        <source>Image stacks (*.h5 *.hdf5 *.hdf *.nxs *.tif *.tiff);;All files (*)</source>
        <translation>画像スタック (*.h5 *.hdf5 *.hdf *.nxs *.tif *.tiff);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Reading %1 frames of %2 ...</source>
        <translation>%2 の %1 フレームを読み込んでいます ...</translation>
    </message>
    <message>
        <source>Rows 1 to %1 from %2: %3 eV.</source>
        <translation>行 1 から %1 を %2 から読み込みました: %3 eV。</translation>
    </message>
    <message>
        <source>Align edges needs both spectra loaded.</source>
        <translation>吸収端の位置合わせには両方のスペクトルの読み込みが必要です。</translation>
    </message>
    <message>
        <source>Energy scale and counting noise</source>
        <translation>エネルギー軸と計数ノイズ</translation>
    </message>
    <message>
        <source>Ref.1</source>
        <translation>標準1</translation>
    </message>
    <message>
        <source>Ref.2</source>
        <translation>標準2</translation>
    </message>
    <message>
        <source>Shift [eV]:</source>
        <translation>シフト [eV]:</translation>
    </message>
    <message>
        <source>The spectrum&apos;s energy shift: what it holds at E was measured at E + shift.</source>
        <translation>スペクトルのエネルギーシフト: E の値は E + シフト で測定されたものです。</translation>
    </message>
    <message>
        <source>The energy shift of the rows&apos; 2-D data.</source>
        <translation>各行の2次元データのエネルギーシフト。</translation>
    </message>
    <message>
        <source>Intensities are counts</source>
        <translation>強度は計数値</translation>
    </message>
    <message>
        <source>Give uncertainties from the counting noise of I0 and I.</source>
        <translation>I0 と I の計数ノイズから不確かさを求めます。</translation>
    </message>
    <message>
        <source>Gain [counts/unit]</source>
        <translation>ゲイン [カウント/単位]</translation>
    </message>
    <message>
        <source>LCF with fitted shift</source>
        <translation>シフトも当てはめる LCF</translation>
    </message>
    <message>
        <source>The LCF also fits the target&apos;s energy shift and reports it with its uncertainty.</source>
        <translation>LCF で未知試料のエネルギーシフトも当てはめ、その不確かさとともに示します。</translation>
    </message>
    <message>
        <source>Align edges</source>
        <translation>吸収端の位置合わせ</translation>
    </message>
    <message>
        <source>onto</source>
        <translation>→</translation>
    </message>
    <message>
        <source>normalized spectra</source>
        <translation>規格化スペクトル</translation>
    </message>
    <message>
        <source>first derivatives</source>
        <translation>一次微分</translation>
    </message>
    <message>
        <source>Align edges needs two different spectra.</source>
        <translation>吸収端の位置合わせには異なる2つのスペクトルが必要です。</translation>
    </message>
    <message>
        <source>Region</source>
        <translation>領域</translation>
    </message>
    <message>
        <source>Shown on the map</source>
        <translation>マップに表示中</translation>
    </message>
    <message>
        <source>Align edges region</source>
        <translation>吸収端の位置合わせの範囲</translation>
    </message>
    <message>
        <source>Edge region [eV]:</source>
        <translation>吸収端の範囲 [eV]:</translation>
    </message>
    <message>
        <source>The region that Align edges compares, from the edge (E0); the spectra plot shows it.</source>
        <translation>吸収端の位置合わせで比べる範囲 (吸収端 E0 からのエネルギー)。スペクトルのプロットに表示します。</translation>
    </message>
    <message>
        <source>to</source>
        <translation>～</translation>
    </message>
    <message>
        <source>Cancelled: nothing was written.</source>
        <translation>キャンセルしました: 何も書き込んでいません。</translation>
    </message>
    <message>
        <source>Mapping</source>
        <translation>マップを計算中</translation>
    </message>
    <message>
        <source>Mapping %1 x %2</source>
        <translation>マップを計算中 (%1 x %2)</translation>
    </message>
    <message>
        <source>Writing %1</source>
        <translation>%1 を書き込み中</translation>
    </message>
    <message>
        <source>Flag</source>
        <translation>フラグ</translation>
    </message>
    <message>
        <source>LCF: σ(a) includes the counting noise of the target&apos;s Victoreen lines, %1 of it (gain %2 counts per unit).</source>
        <translation>LCF: σ(a) は未知試料の Victoreen 線の計数ノイズを含みます。そのうち %1 (ゲイン %2 カウント/単位)。</translation>
    </message>
    <message>
        <source>LCF flag</source>
        <translation>LCF フラグ</translation>
    </message>
    <message>
        <source>Map flags: %1 of %2 pixels flagged (a_outside %3, valence_outside %4).</source>
        <translation>マップのフラグ: %2 画素のうち %1 画素にフラグ (a_outside %3、valence_outside %4)。</translation>
    </message>
    <message>
        <source>Map flag</source>
        <translation>マップのフラグ</translation>
    </message>
    <message>
        <source>Warning: the target was aligned onto a pure reference. A mixture has another edge shape, so the shift may be the difference of two edges, not a scale error (residual %1). Align like onto like, or let the LCF fit the target&apos;s shift.</source>
        <translation>警告: 未知試料を純粋な標準試料に合わせました。混合物の吸収端の形は異なるため、シフトはエネルギー目盛りの誤差ではなく二つの吸収端の差かもしれません (残差 %1)。同じもの同士を合わせるか、LCF で未知試料のシフトを合わせてください。</translation>
    </message>
    <message>
        <source>Align flag</source>
        <translation>吸収端合わせのフラグ</translation>
    </message>
    <message>
        <source>(move)</source>
        <translation>(動かすもの)</translation>
    </message>
    <message>
        <source>(reference)</source>
        <translation>(基準)</translation>
    </message>
    <message>
        <source>The spectrum to move. Align like onto like, e.g. the target onto a copy of itself measured earlier: a target, a mixture, has another edge shape than a pure reference.</source>
        <translation>動かすスペクトル。同じもの同士を合わせてください (例: 未知試料を先に測った同じ試料に)。混合物である未知試料の吸収端は純粋な標準試料とは形が異なります。</translation>
    </message>
    <message>
        <source>Align edges: choose the spectrum to move and the one to align it onto, like onto like.</source>
        <translation>吸収端合わせ: 動かすスペクトルと合わせる先を、同じもの同士で選んでください。</translation>
    </message>
    <message>
        <source>%1 has no spectrum: choose its file with &quot;Sel.&quot; in the %1 row.</source>
        <translation>%1 のスペクトルがありません。%1 の行の「選択」でファイルを選んで下さい。</translation>
    </message>
    <message>
        <source>%1: %2 could not be read (%3); choose a readable spectrum with &quot;Sel.&quot; in the %1 row.</source>
        <translation>%1: %2 を読めませんでした (%3)。%1 の行の「選択」で読めるスペクトルを選んで下さい。</translation>
    </message>
    <message>
        <source>%1: %2 is not a spectrum (an &quot;Offset&quot; line followed by rows of energy and intensities); choose a spectrum file with &quot;Sel.&quot; in the %1 row.</source>
        <translation>%1: %2 はスペクトルではありません (「Offset」の行の後にエネルギーと強度の行が続くファイルが必要です)。%1 の行の「選択」でスペクトルのファイルを選んで下さい。</translation>
    </message>
    <message>
        <source>No row has both Use and V.Point ticked: tick them in the row whose energy shows the valence, then calculate again.</source>
        <translation>「使用」と「変化点」の両方にチェックの入った行がありません。価数の違いが表れるエネルギーの行で両方にチェックを入れ、もう一度計算して下さい。</translation>
    </message>
    <message>
        <source>V.Point is ticked in rows %1: tick it in one row only.</source>
        <translation>「変化点」が %1 行目でチェックされています。1 行だけにチェックを入れて下さい。</translation>
    </message>
    <message>
        <source>The LCF has no energy range: tick T.Ratio. in two or more rows; the fit runs from the lowest to the highest of their energies.</source>
        <translation>線形結合のエネルギー範囲がありません。2 行以上で「膜厚比計算」にチェックを入れて下さい。それらの行の最低から最高のエネルギーまでをフィットします。</translation>
    </message>
    <message>
        <source>Load a 2-D image in the row with V.Point ticked (row %1) before calculating the map.</source>
        <translation>マップを計算する前に、「変化点」にチェックの入った行 (%1 行目) に2次元データを読み込んで下さい。</translation>
    </message>
    <message>
        <source>The file %1 is already there. OK replaces it; Cancel keeps it and writes nothing.</source>
        <translation>ファイル %1 は既にあります。OK で置き換えます。キャンセルではそのまま残し、何も書きません。</translation>
    </message>
    <message>
        <source>The files %1 are already there. OK replaces them; Cancel keeps them all and writes nothing.</source>
        <translation>ファイル %1 は既にあります。OK ですべて置き換えます。キャンセルではすべてそのまま残し、何も書きません。</translation>
    </message>
    <message>
        <source>Replace result files?</source>
        <translation>結果ファイルを置き換えますか?</translation>
    </message>
    <message>
        <source>Reading the 2-D files was cancelled: the rows keep the images they had.</source>
        <translation>2次元データの読み込みを取り消しました。各行のデータは元のままです。</translation>
    </message>
    <message>
        <source>Reading the image stack was cancelled: the rows keep the images they had.</source>
        <translation>画像スタックの読み込みを取り消しました。各行のデータは元のままです。</translation>
    </message>
    <message>
        <source>LCF</source>
        <translation>線形結合</translation>
    </message>
    <message>
        <source>Registration...</source>
        <translation>位置合わせ...</translation>
    </message>
    <message>
        <source>Find and undo the drift of the rows&apos; images against a reference row</source>
        <translation>基準の行に対する各行の画像のずれを求めて補正します</translation>
    </message>
    <message>
        <source>Registering the rows&apos; images</source>
        <translation>各行の画像を位置合わせしています</translation>
    </message>
    <message>
        <source>LCF map</source>
        <translation>LCF マップ</translation>
    </message>
    <message>
        <source>Fit the references at every pixel over the frames of the image stack the rows came from</source>
        <translation>行の画像を読んだイメージスタックの全フレームで、ピクセルごとに標準試料をフィットします</translation>
    </message>
    <message>
        <source>all</source>
        <translation>すべて</translation>
    </message>
    <message>
        <source>The lowest energy fitted (eV); empty: from the first frame</source>
        <translation>フィットする最低のエネルギー (eV)。空欄: 最初のフレームから</translation>
    </message>
    <message>
        <source>The highest energy fitted (eV); empty: to the last frame</source>
        <translation>フィットする最高のエネルギー (eV)。空欄: 最後のフレームまで</translation>
    </message>
    <message>
        <source>Slope</source>
        <translation>傾き</translation>
    </message>
    <message>
        <source>Fit each pixel&apos;s own pre-edge slope too</source>
        <translation>ピクセルごとのプレエッジの傾きもフィットします</translation>
    </message>
    <message>
        <source>Region spectrum</source>
        <translation>領域のスペクトル</translation>
    </message>
    <message>
        <source>The mean spectrum of the map&apos;s region (or of the pixel clicked) with its fit, beside the scaled references</source>
        <translation>マップの領域 (またはクリックしたピクセル) の平均スペクトルとそのフィットを、係数を掛けた標準試料と並べて表示します</translation>
    </message>
    <message>
        <source>eV</source>
        <translation>eV</translation>
    </message>
    <message>
        <source>Histogram of point − LCF valence</source>
        <translation>点法 − LCF 価数の分布</translation>
    </message>
    <message>
        <source>Histogram of the LCF valence</source>
        <translation>LCF 価数分布</translation>
    </message>
    <message>
        <source>Histogram of the LCF edge jump</source>
        <translation>LCF エッジジャンプ分布</translation>
    </message>
    <message>
        <source>LCF map: the rows did not come from an image stack.</source>
        <translation>LCF マップ: 行の画像はイメージスタックから読まれていません。</translation>
    </message>
    <message>
        <source>LCF map: not made while the rows are registered: it fits every frame of the stack as stored, unregistered, and its pixels would not be the registered rows&apos;. Choose &quot;No registration&quot; to make it.</source>
        <translation>LCF マップ: 行の画像を位置合わせしている間は作りません。LCF マップはスタックの全フレームを保存されたまま（位置合わせせずに）フィットするため、その画素は位置合わせした行の画素と一致しません。作るには「位置合わせなし」を選んでください。</translation>
    </message>
    <message>
        <source>LCF map: the energy range From..To is not a range of numbers, the lower first.</source>
        <translation>LCF マップ: エネルギー範囲 From..To が、小さい方を先にした数値の範囲ではありません。</translation>
    </message>
    <message>
        <source>LCF map cancelled: the map shown stays.</source>
        <translation>LCF マップを取り消しました: 表示中のマップはそのままです。</translation>
    </message>
    <message>
        <source>The LCF map is not possible: %1</source>
        <translation>LCF マップは作れません: %1</translation>
    </message>
    <message>
        <source>LCF map: %1 of %2 pixels fitted over %3 images, %4 to %5 eV.</source>
        <translation>LCF マップ: %2 ピクセル中 %1 ピクセルを %3 枚の画像 (%4 ～ %5 eV) でフィットしました。</translation>
    </message>
    <message>
        <source>Region spectrum: make the LCF map first.</source>
        <translation>領域のスペクトル: 先に LCF マップを作ってください。</translation>
    </message>
    <message>
        <source>Region spectrum: choose a region on the map, or click a pixel, first.</source>
        <translation>領域のスペクトル: 先にマップ上で領域を選ぶか、ピクセルをクリックしてください。</translation>
    </message>
    <message>
        <source>Region spectrum: %1</source>
        <translation>領域のスペクトル: %1</translation>
    </message>
    <message numerus="yes">
        <source>Region spectrum of %n pixel(s): a %1 ± %2, valence %3, edge jump %4, reduced χ² %5</source>
        <translation>
            <numerusform>%n ピクセルの領域のスペクトル: a %1 ± %2, 価数 %3, エッジジャンプ %4, 換算 χ² %5</numerusform>
        </translation>
    </message>
    <message>
        <source>Energy (eV)</source>
        <translation>エネルギー (eV)</translation>
    </message>
    <message>
        <source>Absorbance</source>
        <translation>吸光度</translation>
    </message>
    <message>
        <source>c1 · Ref1</source>
        <translation>c1 · 標準試料1</translation>
    </message>
    <message>
        <source>c2 · Ref2</source>
        <translation>c2 · 標準試料2</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>フィット</translation>
    </message>
    <message>
        <source>Region mean</source>
        <translation>領域の平均</translation>
    </message>
</context>
<context>
    <name>ImageSet</name>
    <message>
        <source>Reading %1, %2 of %3</source>
        <translation>%1 を読み込み中 (%2/%3)</translation>
    </message>
</context>
<context>
    <name>ImageStack</name>
    <message>
        <source>image rows %1 to %2 are not in the images</source>
        <translation>画像の %1 行目から %2 行目は画像の中にありません</translation>
    </message>
    <message>
        <source>cannot be opened</source>
        <translation>開けません</translation>
    </message>
    <message>
        <source>is not an HDF5 file</source>
        <translation>HDF5 ファイルではありません</translation>
    </message>
    <message>
        <source>cannot be opened as an HDF5 file (truncated or damaged?)</source>
        <translation>HDF5 ファイルとして開けません (途中で切れているか壊れています)</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>読み込めません</translation>
    </message>
    <message>
        <source>holds %1 values, not numbers</source>
        <translation>%1 の値を含み、数値ではありません</translation>
    </message>
    <message>
        <source>no such dataset</source>
        <translation>このデータセットはありません</translation>
    </message>
    <message>
        <source>has %1 dimensions; a list of numbers has one</source>
        <translation>%1 次元です。数値の一覧は 1 次元です</translation>
    </message>
    <message>
        <source>is too long for a list of numbers</source>
        <translation>数値の一覧としては長すぎます</translation>
    </message>
    <message>
        <source>cannot be read (truncated or damaged?)</source>
        <translation>読み込めません (途中で切れているか壊れています)</translation>
    </message>
    <message>
        <source>holds %1 energies for %2 images</source>
        <translation>%2 枚の画像に対しエネルギーが %1 個です</translation>
    </message>
    <message>
        <source>has no &quot;units&quot; attribute: choose eV or keV</source>
        <translation>&quot;units&quot; 属性がありません。eV か keV を選んでください</translation>
    </message>
    <message>
        <source>has the unit &quot;%1&quot;; eV or keV is needed</source>
        <translation>単位が &quot;%1&quot; です。eV か keV が必要です</translation>
    </message>
    <message>
        <source>holds an energy that is not a number</source>
        <translation>数値でないエネルギーを含みます</translation>
    </message>
    <message>
        <source>holds %1 positions for %2 pixels</source>
        <translation>%2 ピクセルに対し位置が %1 個です</translation>
    </message>
    <message>
        <source>has %1 dimensions; a flat-field or dark image has 2, or 3 for several</source>
        <translation>%1 次元です。フラットフィールドやダーク画像は 2 次元 (複数なら 3 次元) です</translation>
    </message>
    <message>
        <source>holds no image</source>
        <translation>画像がありません</translation>
    </message>
    <message>
        <source>holds images of %1 x %2 pixels; the stack&apos;s are %3 x %4</source>
        <translation>画像が %1 x %2 ピクセルです。スタックの画像は %3 x %4 ピクセルです</translation>
    </message>
    <message>
        <source>holds no pixels</source>
        <translation>ピクセルがありません</translation>
    </message>
    <message>
        <source>images of %1 x %2 pixels are larger than a map can be</source>
        <translation>%1 x %2 ピクセルの画像はマップの上限を超えています</translation>
    </message>
    <message>
        <source>has %1 dimensions; an image stack has 3 (energy, y, x)</source>
        <translation>%1 次元です。画像スタックは 3 次元 (エネルギー, y, x) です</translation>
    </message>
    <message>
        <source>holds %1 images</source>
        <translation>画像が %1 枚です</translation>
    </message>
    <message>
        <source>has %1 dimensions; an image has 2 (y, x)</source>
        <translation>%1 次元です。画像は 2 次元 (y, x) です</translation>
    </message>
    <message>
        <source>holds %1 x %2 pixels; %3 holds %4 x %5</source>
        <translation>%1 x %2 ピクセルです。%3 は %4 x %5 ピクセルです</translation>
    </message>
    <message>
        <source>no image stack chosen</source>
        <translation>画像スタックが選ばれていません</translation>
    </message>
    <message>
        <source>a dark image needs a flat field beside it</source>
        <translation>ダーク画像にはフラットフィールドが必要です</translation>
    </message>
    <message>
        <source>%1 energies given for %2 images</source>
        <translation>%2 枚の画像に対し指定されたエネルギーが %1 個です</translation>
    </message>
    <message>
        <source>no energies for the images</source>
        <translation>画像のエネルギーがありません</translation>
    </message>
    <message>
        <source>image %1 cannot be read (truncated or damaged?)</source>
        <translation>画像 %1 を読み込めません (途中で切れているか壊れています)</translation>
    </message>
    <message>
        <source>the list of groups and datasets cannot be read (truncated or damaged?)</source>
        <translation>グループとデータセットの一覧を読み込めません (途中で切れているか壊れています)</translation>
    </message>
    <message>
        <source>no energies beside it (/exchange/energy)</source>
        <translation>隣にエネルギーがありません (/exchange/energy)</translation>
    </message>
    <message>
        <source>no energy axis in the &quot;axes&quot; attribute of %1</source>
        <translation>%1 の &quot;axes&quot; 属性にエネルギー軸がありません</translation>
    </message>
    <message>
        <source>neither /exchange/data nor an NXdata group with an image stack</source>
        <translation>/exchange/data も画像スタックを含む NXdata グループもありません</translation>
    </message>
    <message>
        <source>the images do not fit in memory</source>
        <translation>画像がメモリに収まりません</translation>
    </message>
    <message>
        <source>%1 images chosen; a panel holds at most %2 rows</source>
        <translation>画像が %1 枚選ばれています。パネルの行は最大 %2 行です</translation>
    </message>
    <message>
        <source>there is no image %1 among the %2</source>
        <translation>%2 枚の中に画像 %1 はありません</translation>
    </message>
    <message>
        <source>is too large for a list of energies</source>
        <translation>エネルギー一覧としては大きすぎます</translation>
    </message>
    <message>
        <source>line %1: expected an energy, found &quot;%2&quot;</source>
        <translation>%1 行目: エネルギーが必要ですが &quot;%2&quot; でした</translation>
    </message>
    <message>
        <source>holds no energies</source>
        <translation>エネルギーがありません</translation>
    </message>
    <message>
        <source>is not a TIFF file, or a damaged one</source>
        <translation>TIFF ファイルではないか、壊れています</translation>
    </message>
    <message>
        <source>has no page %1</source>
        <translation>ページ %1 がありません</translation>
    </message>
    <message>
        <source>page %1 has no image size</source>
        <translation>ページ %1 に画像の大きさがありません</translation>
    </message>
    <message>
        <source>page %1 has %2 samples per pixel; a grey image has one</source>
        <translation>ページ %1 は 1 ピクセルあたり %2 サンプルです。グレー画像は 1 サンプルです</translation>
    </message>
    <message>
        <source>page %1 holds %2-bit %3 values; 8, 16 or 32-bit integers or 32 or 64-bit floats are read</source>
        <translation>ページ %1 は %2 ビットの%3値です。読めるのは 8, 16, 32 ビットの整数と 32, 64 ビットの浮動小数点数です</translation>
    </message>
    <message>
        <source>integer</source>
        <translation>整数</translation>
    </message>
    <message>
        <source>floating-point</source>
        <translation>浮動小数点</translation>
    </message>
    <message>
        <source>other</source>
        <translation>その他の</translation>
    </message>
    <message>
        <source>page %1 holds no pixels</source>
        <translation>ページ %1 にピクセルがありません</translation>
    </message>
    <message>
        <source>page %1: images of %2 x %3 pixels are larger than a map can be</source>
        <translation>ページ %1: %2 x %3 ピクセルの画像はマップの上限を超えています</translation>
    </message>
    <message>
        <source>page %1 cannot be read (truncated or damaged?)</source>
        <translation>ページ %1 を読み込めません (途中で切れているか壊れています)</translation>
    </message>
    <message>
        <source>page %1 does not hold 32-bit floats</source>
        <translation>ページ %1 は 32 ビット浮動小数点数ではありません</translation>
    </message>
    <message>
        <source>page %1 does not fit in memory</source>
        <translation>ページ %1 がメモリに収まりません</translation>
    </message>
    <message>
        <source>no sample images given</source>
        <translation>試料画像が指定されていません</translation>
    </message>
    <message>
        <source>%1 sample images and %2 flat-field images</source>
        <translation>試料画像が %1 枚、フラットフィールド画像が %2 枚です</translation>
    </message>
    <message>
        <source>%1 sample images and %2 dark images</source>
        <translation>試料画像が %1 枚、ダーク画像が %2 枚です</translation>
    </message>
    <message>
        <source>%1 energies for %2 images</source>
        <translation>%2 枚の画像に対しエネルギーが %1 個です</translation>
    </message>
    <message>
        <source>is damaged or cut short after page %1</source>
        <translation>ページ %1 の後が壊れているか切れています</translation>
    </message>
    <message>
        <source>no energies for the pages</source>
        <translation>ページのエネルギーがありません</translation>
    </message>
    <message>
        <source>%1 energies for %2 pages</source>
        <translation>%2 ページに対しエネルギーが %1 個です</translation>
    </message>
    <message>
        <source>page %1 holds %2 x %3 pixels; page 1 holds %4 x %5</source>
        <translation>ページ %1 は %2 x %3 ピクセルです。ページ 1 は %4 x %5 ピクセルです</translation>
    </message>
    <message>
        <source>holds %1 x %2 pixels; the sample holds %3 x %4</source>
        <translation>%1 x %2 ピクセルです。試料画像は %3 x %4 ピクセルです</translation>
    </message>
    <message>
        <source>image %1 holds %2 x %3 pixels; the stack&apos;s are %4 x %5</source>
        <translation>画像 %1 は %2 x %3 ピクセルです。スタックの画像は %4 x %5 ピクセルです</translation>
    </message>
    <message>
        <source>is a link into another file; only the file named is read</source>
        <translation>別のファイルへのリンクです。指定されたファイルだけを読みます</translation>
    </message>
    <message>
        <source>is a virtual dataset, made of datasets in other files; only the file named is read</source>
        <translation>他のファイルのデータセットからなる仮想データセットです。指定されたファイルだけを読みます</translation>
    </message>
    <message>
        <source>keeps its values in other files (external storage); only the file named is read</source>
        <translation>値を他のファイルに置いています（外部ストレージ）。指定されたファイルだけを読みます</translation>
    </message>
    <message>
        <source>claims %1 values that the file (%2 bytes) does not hold</source>
        <translation>%1 個の値があるとしていますが、ファイル（%2 バイト）にはありません</translation>
    </message>
    <message>
        <source>claims %1 values that its files do not hold</source>
        <translation>%1 個の値があるとしていますが、その値を置くファイルにはありません</translation>
    </message>
    <message>
        <source>has %1 of its %2 chunks stored; the file does not hold its values</source>
        <translation>%2 個のチャンクのうち %1 個しか格納されていません。ファイルに値がありません</translation>
    </message>
    <message>
        <source>holds a position that is not a number</source>
        <translation>数でない位置を含んでいます</translation>
    </message>
    <message>
        <source>a compressed chunk does not inflate to the chunk&apos;s size (damaged or made to mislead); it is not read</source>
        <translation>圧縮されたチャンクが展開後にチャンクの大きさになりません（破損しているか、欺くように作られています）。読みません</translation>
    </message>
    <message>
        <source>the images need %1 MB, more than the %2 MB they may take here</source>
        <translation>画像に %1 MB が必要で、ここで使える %2 MB を超えます</translation>
    </message>
</context>
<context>
    <name>InputFile</name>
    <message>
        <source>%1 is not a regular file (a folder, a device, a FIFO or a socket); it is not read.</source>
        <translation>%1 は通常のファイルではありません(フォルダ、デバイス、FIFO、ソケットのいずれか)。読み込みません。</translation>
    </message>
    <message>
        <source>Can&apos;t open the file [%1]: %2</source>
        <translation>ファイル[%1]が開けません: %2</translation>
    </message>
</context>
<context>
    <name>LcfShiftFit</name>
    <message>
        <source>LCF with a fitted shift: a reference&apos;s energies do not rise along the scan.</source>
        <translation>シフトを合わせる LCF: 標準試料のエネルギーがスキャンに沿って増加していません。</translation>
    </message>
    <message>
        <source>LCF with a fitted shift: not defined with N = %1 points (more than 4 are needed).</source>
        <translation>シフトを合わせる LCF: N = %1 点では定まりません(5 点以上が必要です)。</translation>
    </message>
    <message>
        <source>LCF with a fitted shift: the fit is not defined (references not independent over the range).</source>
        <translation>シフトを合わせる LCF: フィットが定まりません(範囲内で標準試料が独立していません)。</translation>
    </message>
    <message>
        <source>LCF with a fitted target shift: shift = %1 ± %2 eV</source>
        <translation>未知試料のシフトを合わせた LCF: シフト = %1 ± %2 eV</translation>
    </message>
    <message>
        <source>LCF with a fitted target shift: a = %1 ± %2, Valence = %3 ± %4, χ² = %5, N = %6</source>
        <translation>未知試料のシフトを合わせた LCF: 標準1の比率 = %1 ± %2, 価数 = %3 ± %4, χ² = %5, N = %6</translation>
    </message>
</context>
<context>
    <name>LcfMapModel</name>
    <message>
        <source>LCF map: %1 images in the energy range; more than %2 are needed.</source>
        <translation>LCF マップ: エネルギー範囲内の画像は %1 枚です。%2 枚より多く必要です。</translation>
    </message>
    <message>
        <source>LCF map: the references are not independent over the energy range.</source>
        <translation>LCF マップ: エネルギー範囲内で標準試料が独立していません。</translation>
    </message>
    <message>
        <source>LCF map: one image row of the %1 images takes %2 MB, more than the %3 MB a band may.</source>
        <translation>LCF マップ: %1 枚の画像の 1 行で %2 MB になり、1 回の読み込みの上限 %3 MB を超えます。</translation>
    </message>
    <message>
        <source>LCF map: the image at %1 eV lies outside a reference spectrum; narrow the energy range.</source>
        <translation>LCF マップ: %1 eV の画像が標準試料のスペクトルの範囲外にあります。エネルギー範囲を狭めてください。</translation>
    </message>
    <message>
        <source>LCF map: image rows %1 to %2 of %3</source>
        <translation>LCF マップ: 画像の %1 行目から %2 行目 (全 %3 行)</translation>
    </message>
    <message>
        <source>LCF map: no pixel of the region has a number at every image fitted.</source>
        <translation>LCF マップ: 領域内に、フィットするすべての画像で数値を持つピクセルがありません。</translation>
    </message>
    <message>
        <source>LCF map: the region is not of the stack&apos;s size.</source>
        <translation>LCF マップ: 領域の大きさがスタックの大きさと合いません。</translation>
    </message>
    <message>
        <source>LCF map: not enough memory for the region&apos;s images.</source>
        <translation>LCF マップ: 領域の画像を読むメモリが足りません。</translation>
    </message>
</context>
<context>
    <name>LcfStatistics</name>
    <message>
        <source>LCF statistics: not defined with N = %1 points (more than 3 are needed).</source>
        <translation>LCF の統計量: N = %1 点では定まりません(4 点以上が必要です)。</translation>
    </message>
    <message>
        <source>LCF statistics: not defined, the references are not independent over the range.</source>
        <translation>LCF の統計量: 範囲内で標準試料が独立していないため定まりません。</translation>
    </message>
    <message>
        <source>LCF statistics: the error of a is not defined, c1 + c2 is 0.</source>
        <translation>LCF の統計量: c1 + c2 が 0 のため、比率の誤差は定まりません。</translation>
    </message>
    <message>
        <source>LCF: N = %1, χ² = %2, reduced χ² = %3, R = %4</source>
        <translation>LCF: N = %1, χ² = %2, 換算 χ² = %3, R = %4</translation>
    </message>
    <message>
        <source>LCF standard errors: c1 = %1 ± %2, c2 = %3 ± %4, c0 = %5 ± %6</source>
        <translation>LCF の標準誤差: c1 = %1 ± %2, c2 = %3 ± %4, c0 = %5 ± %6</translation>
    </message>
    <message>
        <source>LCF: a = %1 ± %2, Valence = %3 ± %4</source>
        <translation>LCF: 標準1の比率 = %1 ± %2, 価数 = %3 ± %4</translation>
    </message>
</context>
<context>
    <name>LiveView</name>
    <message>
        <source>Live measurement</source>
        <translation>ライブ測定</translation>
    </message>
    <message>
        <source>An HDF5 file written in SWMR mode, or a folder the frames are written into</source>
        <translation>SWMR モードで書かれる HDF5 ファイル、またはフレームが書き込まれるフォルダー</translation>
    </message>
    <message>
        <source>File...</source>
        <translation>ファイル...</translation>
    </message>
    <message>
        <source>Folder...</source>
        <translation>フォルダー...</translation>
    </message>
    <message>
        <source>For a folder: the frames&apos; file names, {set} and {row} or {energy} where they stand</source>
        <translation>フォルダーの場合: フレームのファイル名。{set} と、{row} または {energy} をその位置に書きます</translation>
    </message>
    <message>
        <source>as the rows</source>
        <translation>行の数</translation>
    </message>
    <message>
        <source>A CSV file that gets a row as each set completes (empty: none)</source>
        <translation>セットが揃うごとに 1 行が加わる CSV ファイル (空: なし)</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>選択...</translation>
    </message>
    <message>
        <source>Set number</source>
        <translation>セット番号</translation>
    </message>
    <message>
        <source>Time since the first frame (s)</source>
        <translation>最初のフレームからの時間 (s)</translation>
    </message>
    <message>
        <source>Source:</source>
        <translation>ソース:</translation>
    </message>
    <message>
        <source>File names:</source>
        <translation>ファイル名:</translation>
    </message>
    <message>
        <source>Frames in a set:</source>
        <translation>1 セットのフレーム数:</translation>
    </message>
    <message>
        <source>Summary CSV:</source>
        <translation>集計 CSV:</translation>
    </message>
    <message>
        <source>Series against:</source>
        <translation>系列の横軸:</translation>
    </message>
    <message>
        <source>Follow</source>
        <translation>追跡</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Not following.</source>
        <translation>追跡していません。</translation>
    </message>
    <message>
        <source>Valence map</source>
        <translation>価数マップ</translation>
    </message>
    <message>
        <source>Latest frame (absorbance)</source>
        <translation>最新フレーム (吸光度)</translation>
    </message>
    <message>
        <source>Each set&apos;s mean valence over the whole map and the region, ± its standard deviation</source>
        <translation>各セットのマップ全体と領域の平均価数 ± 標準偏差</translation>
    </message>
    <message>
        <source>Mean valence of each set</source>
        <translation>各セットの平均価数</translation>
    </message>
    <message>
        <source>Live HDF5 file</source>
        <translation>ライブ HDF5 ファイル</translation>
    </message>
    <message>
        <source>HDF5 files (*.h5 *.hdf5 *.nxs);;All files (*)</source>
        <translation>HDF5 ファイル (*.h5 *.hdf5 *.nxs);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Folder of live frames</source>
        <translation>ライブフレームのフォルダー</translation>
    </message>
    <message>
        <source>Summary CSV</source>
        <translation>集計 CSV</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV ファイル (*.csv)</translation>
    </message>
    <message>
        <source>Name the source: an HDF5 file or a folder.</source>
        <translation>ソース (HDF5 ファイルまたはフォルダー) を指定してください。</translation>
    </message>
    <message>
        <source>Following %1...</source>
        <translation>%1 を追跡中...</translation>
    </message>
    <message>
        <source>Valence map of set %1</source>
        <translation>セット %1 の価数マップ</translation>
    </message>
    <message>
        <source>Cannot follow: %1</source>
        <translation>追跡できません: %1</translation>
    </message>
    <message>
        <source>frames: %1</source>
        <translation>フレーム: %1</translation>
    </message>
    <message>
        <source>sets complete: %1</source>
        <translation>完了セット: %1</translation>
    </message>
    <message>
        <source>x0 y0 x1 y1 (pixels; empty: the whole map only)</source>
        <translation>x0 y0 x1 y1 (ピクセル。空: マップ全体のみ)</translation>
    </message>
    <message>
        <source>A rectangle of map pixels whose mean valence is shown beside the whole map&apos;s</source>
        <translation>平均価数をマップ全体の値と並べて示す、マップのピクセルの矩形</translation>
    </message>
    <message>
        <source>Region:</source>
        <translation>領域:</translation>
    </message>
    <message>
        <source>The region is four pixel numbers, x0 y0 x1 y1, none negative.</source>
        <translation>領域は 4 つのピクセル番号 x0 y0 x1 y1 (負でない値) で指定してください。</translation>
    </message>
    <message>
        <source>Whole map</source>
        <translation>マップ全体</translation>
    </message>
    <message>
        <source>Region</source>
        <translation>領域</translation>
    </message>
    <message>
        <source>sets failed: %1</source>
        <translation>解析できなかったセット: %1</translation>
    </message>
    <message>
        <source>summary not written: %1</source>
        <translation>集計を書けなかった回数: %1</translation>
    </message>
    <message>
        <source>sets dropped incomplete: %1</source>
        <translation>不完全で破棄したセット: %1</translation>
    </message>
    <message>
        <source>late frames: %1</source>
        <translation>遅れたフレーム: %1</translation>
    </message>
    <message>
        <source>repeated frames: %1</source>
        <translation>重複したフレーム: %1</translation>
    </message>
    <message>
        <source>frames ignored: %1</source>
        <translation>無視したフレーム: %1</translation>
    </message>
    <message>
        <source>writer restarts: %1</source>
        <translation>書き込みの再開始: %1</translation>
    </message>
    <message>
        <source>file cut short or reopened: %1</source>
        <translation>ファイルの切り詰め・再オープン: %1</translation>
    </message>
    <message>
        <source>The measurement has ended.</source>
        <translation>測定は終了しました。</translation>
    </message>
    <message>
        <source>No new frame for %1 s: the writer may have stopped.</source>
        <translation>%1 秒間新しいフレームがありません: 書き込みが止まった可能性があります。</translation>
    </message>
    <message>
        <source>Following.</source>
        <translation>追跡中。</translation>
    </message>
    <message>
        <source>Last event: %1</source>
        <translation>最後のイベント: %1</translation>
    </message>
</context>
<context>
    <name>MapDisp</name>
    <message>
        <source>Valence map</source>
        <translation>価数マップ</translation>
    </message>
    <message>
        <source>a map</source>
        <translation>a マップ</translation>
    </message>
    <message>
        <source>t/ts map</source>
        <translation>t/ts マップ</translation>
    </message>
    <message>
        <source>Absorbance (V row) map</source>
        <translation>吸光度 (変化点の行) マップ</translation>
    </message>
    <message>
        <source>σ(valence) map</source>
        <translation>σ(価数) マップ</translation>
    </message>
    <message>
        <source>σ(t/ts) map</source>
        <translation>σ(t/ts) マップ</translation>
    </message>
    <message>
        <source>Flags map</source>
        <translation>フラグ マップ</translation>
    </message>
    <message>
        <source>none</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>a</source>
        <translation>a</translation>
    </message>
    <message>
        <source>valence</source>
        <translation>価数</translation>
    </message>
    <message>
        <source>both</source>
        <translation>両方</translation>
    </message>
    <message>
        <source>P/D</source>
        <translation>P/D</translation>
    </message>
    <message>
        <source>Moves the map into a window of its own and back</source>
        <translation>マップを独立したウィンドウに移し、また戻します</translation>
    </message>
    <message>
        <source>LCF a map</source>
        <translation>LCF の a マップ</translation>
    </message>
    <message>
        <source>LCF valence map</source>
        <translation>LCF の価数マップ</translation>
    </message>
    <message>
        <source>LCF edge jump (absorbance) map</source>
        <translation>LCF のエッジジャンプ (吸光度) マップ</translation>
    </message>
    <message>
        <source>σ(a) of the LCF map</source>
        <translation>LCF の σ(a) マップ</translation>
    </message>
    <message>
        <source>LCF reduced χ² (absorbance²) map</source>
        <translation>LCF の換算 χ² (吸光度²) マップ</translation>
    </message>
    <message>
        <source>LCF R-factor (ratio) map</source>
        <translation>LCF の R 因子 (比) マップ</translation>
    </message>
    <message>
        <source>Point − LCF valence map</source>
        <translation>4点法 − LCF の価数マップ</translation>
    </message>
</context>
<context>
    <name>MapPanel</name>
    <message>
        <source>Valence</source>
        <translation>価数</translation>
    </message>
    <message>
        <source>a</source>
        <translation>a</translation>
    </message>
    <message>
        <source>t/ts</source>
        <translation>t/ts</translation>
    </message>
    <message>
        <source>Absorbance (V row)</source>
        <translation>吸光度 (変化点の行)</translation>
    </message>
    <message>
        <source>Flags</source>
        <translation>フラグ</translation>
    </message>
    <message>
        <source>The pixels the two-state model cannot support: a outside [0, 1] by more than 3 σ, or the valence outside the references&apos; valences</source>
        <translation>二状態モデルでは説明できないピクセル: a が [0, 1] から 3 σ を超えて外れるか、価数が標準試料の価数の範囲外にあるもの</translation>
    </message>
    <message>
        <source>Viridis</source>
        <translation>Viridis</translation>
    </message>
    <message>
        <source>Cividis</source>
        <translation>Cividis</translation>
    </message>
    <message>
        <source>Grey</source>
        <translation>グレー</translation>
    </message>
    <message>
        <source>Diverging</source>
        <translation>発散型</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>The 1st to 99th percentile of the values shown</source>
        <translation>表示中の値の1～99パーセンタイル</translation>
    </message>
    <message>
        <source>The value at the middle of the diverging colour map (empty: the middle of the range)</source>
        <translation>発散型カラーマップの中央に置く値 (空欄: 範囲の中央)</translation>
    </message>
    <message>
        <source>Pixels whose t/ts is below this value are masked (empty: none)</source>
        <translation>t/ts がこの値より小さいピクセルをマスクします (空欄: なし)</translation>
    </message>
    <message>
        <source>Mask valence outside range</source>
        <translation>範囲外の価数をマスク</translation>
    </message>
    <message>
        <source>Mask histograms and t/a plot</source>
        <translation>分布と t/a 図にもマスクを適用</translation>
    </message>
    <message>
        <source>Clear region</source>
        <translation>領域を解除</translation>
    </message>
    <message>
        <source>Save mask...</source>
        <translation>マスクを保存...</translation>
    </message>
    <message>
        <source>Export PNG...</source>
        <translation>PNG に書き出し...</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>表示</translation>
    </message>
    <message>
        <source>Colours</source>
        <translation>カラー</translation>
    </message>
    <message>
        <source>Centre</source>
        <translation>中央</translation>
    </message>
    <message>
        <source>From</source>
        <translation>最小</translation>
    </message>
    <message>
        <source>To</source>
        <translation>最大</translation>
    </message>
    <message>
        <source>Mask t/ts below</source>
        <translation>t/ts 下限でマスク</translation>
    </message>
    <message>
        <source>No region: drag a rectangle, or Ctrl + drag a lasso</source>
        <translation>領域なし: ドラッグで矩形、Ctrl + ドラッグで投げ縄を選択</translation>
    </message>
    <message>
        <source>Export the map picture</source>
        <translation>マップ画像の書き出し</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>PNG 画像 (*.png)</translation>
    </message>
    <message>
        <source>Cannot write %1</source>
        <translation>%1 に書き込めません</translation>
    </message>
    <message>
        <source>Save the region as a mask image</source>
        <translation>領域をマスク画像として保存</translation>
    </message>
    <message numerus="yes">
        <source>Region: %n pixel(s)  valence %1 ± %2  t/ts %3 ± %4</source>
        <translation>
            <numerusform>領域: %n ピクセル  価数 %1 ± %2  t/ts %3 ± %4</numerusform>
        </translation>
    </message>
    <message>
        <source>Export TIFF...</source>
        <translation>TIFF 出力...</translation>
    </message>
    <message>
        <source>The valence, a, t/ts and mask maps as one 32-bit float TIFF</source>
        <translation>価数、a、t/ts、マスクのマップを 1 つの 32 ビット浮動小数点 TIFF として</translation>
    </message>
    <message>
        <source>Export the maps as TIFF</source>
        <translation>マップを TIFF で出力</translation>
    </message>
    <message>
        <source>TIFF images (*.tif *.tiff)</source>
        <translation>TIFF 画像 (*.tif *.tiff)</translation>
    </message>
    <message>
        <source>TIFF images (*.tif *.tiff);;PNG images (*.png)</source>
        <translation>TIFF 画像 (*.tif *.tiff);;PNG 画像 (*.png)</translation>
    </message>
    <message>
        <source>Pixels whose σ(valence) is above this value, or not known, are masked (empty: none); only for a map made with counting noise</source>
        <translation>σ(価数) がこの値より大きい、または不明なピクセルをマスクします (空欄: なし)。計数ノイズ付きで作ったマップのみ</translation>
    </message>
    <message>
        <source>Mask σ(valence) above</source>
        <translation>σ(価数) 上限でマスク</translation>
    </message>
    <message>
        <source>σ(valence)</source>
        <translation>σ(価数)</translation>
    </message>
    <message>
        <source>σ(t/ts)</source>
        <translation>σ(t/ts)</translation>
    </message>
    <message>
        <source>LCF a</source>
        <translation>LCF の a</translation>
    </message>
    <message>
        <source>LCF valence</source>
        <translation>LCF の価数</translation>
    </message>
    <message>
        <source>LCF edge jump (absorbance)</source>
        <translation>LCF のエッジジャンプ (吸光度)</translation>
    </message>
    <message>
        <source>σ(a) of the LCF</source>
        <translation>LCF の σ(a)</translation>
    </message>
    <message>
        <source>LCF reduced χ² (absorbance²)</source>
        <translation>LCF の換算 χ² (吸光度²)</translation>
    </message>
    <message>
        <source>LCF R-factor (ratio)</source>
        <translation>LCF の R 因子 (比)</translation>
    </message>
    <message>
        <source>Point − LCF valence</source>
        <translation>4点法 − LCF の価数</translation>
    </message>
    <message numerus="yes">
        <source>  %1 %2 ± %3 (%n pixel(s))</source>
        <translation>
            <numerusform>  %1 %2 ± %3 (%n ピクセル)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MapPictureRender</name>
    <message>
        <source>Cannot write %1</source>
        <translation>%1 に書き込めません</translation>
    </message>
</context>
<context>
    <name>MapView</name>
    <message>
        <source>Pixel (%1, %2)  x %3  y %4  valence %5  a %6  t/ts %7</source>
        <translation>ピクセル (%1, %2)  x %3  y %4  価数 %5  a %6  t/ts %7</translation>
    </message>
    <message>
        <source>  absorbance %1</source>
        <translation>  吸光度 %1</translation>
    </message>
    <message>
        <source>  (masked)</source>
        <translation>  (マスク)</translation>
    </message>
    <message>
        <source>x (pixels)</source>
        <translation>x (ピクセル)</translation>
    </message>
    <message>
        <source>y (pixels)</source>
        <translation>y (ピクセル)</translation>
    </message>
    <message>
        <source>  σ(valence) %1  σ(t/ts) %2</source>
        <translation>  σ(価数) %1  σ(t/ts) %2</translation>
    </message>
    <message>
        <source>  flagged: %1</source>
        <translation>  フラグ: %1</translation>
    </message>
    <message>
        <source>  LCF: a %1 ± %2  valence %3  edge jump %4  reduced χ² %5  R %6</source>
        <translation>  LCF: a %1 ± %2  価数 %3  エッジジャンプ %4  換算 χ² %5  R %6</translation>
    </message>
    <message>
        <source>  point − LCF valence %1</source>
        <translation>  4点法 − LCF の価数 %1</translation>
    </message>
</context>
<context>
    <name>PlotChoiceDialog</name>
    <message>
        <source>Save all plots</source>
        <translation>すべてのプロットを保存</translation>
    </message>
    <message>
        <source>PNG image</source>
        <translation>PNG 画像</translation>
    </message>
    <message>
        <source>SVG image</source>
        <translation>SVG 画像</translation>
    </message>
    <message>
        <source>PDF document</source>
        <translation>PDF 文書</translation>
    </message>
    <message>
        <source> px</source>
        <translation> px</translation>
    </message>
    <message>
        <source>as shown</source>
        <translation>表示のまま</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>形式</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>幅</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高さ</translation>
    </message>
    <message>
        <source>Resolution [dpi] (PNG)</source>
        <translation>解像度 [dpi] (PNG)</translation>
    </message>
</context>
<context>
    <name>PopBase</name>
    <message>
        <source>Plot</source>
        <translation>グラフ</translation>
    </message>
</context>
<context>
    <name>ResultSet</name>
    <message>
        <source>%1 is a symbolic link; result files are never written through a link.</source>
        <translation>%1 はシンボリックリンクです。結果ファイルはリンクを通しては書き込みません。</translation>
    </message>
    <message>
        <source>%1 is already there.</source>
        <translation>%1 は既に存在します。</translation>
    </message>
    <message>
        <source>%1 is neither a regular file nor a character device; nothing was written.</source>
        <translation>%1 は通常のファイルでもキャラクタデバイスでもありません。何も書き込みませんでした。</translation>
    </message>
    <message>
        <source>%1 appeared while the results were written; it was kept and nothing was replaced.</source>
        <translation>%1 が結果の書き込み中に作られました。そのファイルは残し、何も置き換えていません。</translation>
    </message>
    <message>
        <source>Can&apos;t write the file [%1]: %2</source>
        <translation>ファイル[%1]に書き込めません: %2</translation>
    </message>
</context>
<context>
    <name>RowEnergies</name>
    <message>
        <source>reference 1</source>
        <translation>参照 1</translation>
    </message>
    <message>
        <source>reference 2</source>
        <translation>参照 2</translation>
    </message>
    <message>
        <source>target</source>
        <translation>未知試料</translation>
    </message>
    <message>
        <source>blank</source>
        <translation>ブランク</translation>
    </message>
    <message>
        <source>Row %1: the energy is not a number.</source>
        <translation>行 %1: エネルギーが数ではありません。</translation>
    </message>
    <message>
        <source>Rows %1 and %2 have the same energy, %3 eV; each row needs an energy of its own.</source>
        <translation>行 %1 と行 %2 のエネルギーが同じ %3 eV です。行ごとに別のエネルギーが必要です。</translation>
    </message>
    <message>
        <source>Row %1: %2 eV is outside the energies of the %3 spectrum (%4 to %5 eV).</source>
        <translation>行 %1: %2 eV は %3 のスペクトルのエネルギー範囲（%4 ～ %5 eV）の外です。</translation>
    </message>
    <message>
        <source>The rows&apos; energies are all below %1 eV while the spectra lie at %2 to %3 eV: are they in keV? Energies are in eV.</source>
        <translation>行のエネルギーがすべて %1 eV 未満ですが、スペクトルは %2 ～ %3 eV にあります。keV ではありませんか？エネルギーは eV で指定します。</translation>
    </message>
    <message>
        <source>The rows&apos; energies are all above %1 eV while the spectra lie at %2 to %3 eV: are the spectra in keV?</source>
        <translation>行のエネルギーがすべて %1 eV を超えていますが、スペクトルは %2 ～ %3 eV にあります。スペクトルが keV ではありませんか？</translation>
    </message>
</context>
<context>
    <name>SpectrumAlignment</name>
    <message>
        <source>Align edges: a spectrum&apos;s energies do not rise along the scan.</source>
        <translation>吸収端の位置合わせ: スペクトルのエネルギーがスキャンに沿って増加していません。</translation>
    </message>
    <message>
        <source>Align edges: the region holds %1 points of the reference (at least %2 are needed).</source>
        <translation>吸収端の位置合わせ: 領域内の基準スペクトルの点は %1 点です(%2 点以上が必要です)。</translation>
    </message>
    <message>
        <source>Align edges: the spectra give no finite match.</source>
        <translation>吸収端の位置合わせ: スペクトルの一致度が有限の値になりません。</translation>
    </message>
</context>
<context>
    <name>StackDialog</name>
    <message>
        <source>Image stack</source>
        <translation>画像スタック</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation>形状</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>型</translation>
    </message>
    <message>
        <source>As the file says</source>
        <translation>ファイルの指定どおり</translation>
    </message>
    <message>
        <source>eV</source>
        <translation>eV</translation>
    </message>
    <message>
        <source>keV</source>
        <translation>keV</translation>
    </message>
    <message>
        <source>Flat field</source>
        <translation>フラットフィールド</translation>
    </message>
    <message>
        <source>Dark image</source>
        <translation>ダーク画像</translation>
    </message>
    <message>
        <source>Energies</source>
        <translation>エネルギー</translation>
    </message>
    <message>
        <source>Energy unit</source>
        <translation>エネルギーの単位</translation>
    </message>
    <message>
        <source>Sample images...</source>
        <translation>試料画像...</translation>
    </message>
    <message>
        <source>Flat fields...</source>
        <translation>フラットフィールド...</translation>
    </message>
    <message>
        <source>Dark images...</source>
        <translation>ダーク画像...</translation>
    </message>
    <message>
        <source>Energy list...</source>
        <translation>エネルギー一覧...</translation>
    </message>
    <message>
        <source>Frames for the rows (at most %1):</source>
        <translation>行に使うフレーム (最大 %1):</translation>
    </message>
    <message>
        <source>Sample images</source>
        <translation>試料画像</translation>
    </message>
    <message>
        <source>Flat fields</source>
        <translation>フラットフィールド</translation>
    </message>
    <message>
        <source>Dark images</source>
        <translation>ダーク画像</translation>
    </message>
    <message>
        <source>Energy list</source>
        <translation>エネルギー一覧</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(なし)</translation>
    </message>
    <message>
        <source>Choose a file.</source>
        <translation>ファイルを選んでください。</translation>
    </message>
    <message>
        <source>Choose the sample images.</source>
        <translation>試料画像を選んでください。</translation>
    </message>
    <message>
        <source>Choose the list of energies.</source>
        <translation>エネルギー一覧を選んでください。</translation>
    </message>
    <message>
        <source>Not an image stack.</source>
        <translation>画像スタックではありません。</translation>
    </message>
    <message>
        <source>Frame %1: %2 eV</source>
        <translation>フレーム %1: %2 eV</translation>
    </message>
    <message>
        <source>%1 frames of %2 × %3 pixels.</source>
        <translation>%2 × %3 ピクセルの %1 フレーム。</translation>
    </message>
    <message>
        <source>The file&apos;s layout was recognised.</source>
        <translation>ファイルの構成を認識しました。</translation>
    </message>
    <message>
        <source>Tick from 1 to %1 frames.</source>
        <translation>1 から %1 個のフレームを選んでください。</translation>
    </message>
    <message>
        <source>TIFF images (*.tif *.tiff)</source>
        <translation>TIFF 画像 (*.tif *.tiff)</translation>
    </message>
    <message>
        <source>Tick one 2-D dataset per energy and drag them into the order of the energies</source>
        <translation>エネルギーごとに 2 次元データセットを 1 つずつ選び、エネルギーの順に並べ替えてください</translation>
    </message>
    <message>
        <source>Or one image per energy</source>
        <translation>またはエネルギーごとの画像</translation>
    </message>
    <message>
        <source>Pixel x positions</source>
        <translation>ピクセルの x 位置</translation>
    </message>
    <message>
        <source>Pixel y positions</source>
        <translation>ピクセルの y 位置</translation>
    </message>
    <message>
        <source>Choose the dataset of the image stack, or tick one image per energy.</source>
        <translation>画像スタックのデータセットを選ぶか、エネルギーごとの画像を選んでください。</translation>
    </message>
</context>
<context>
    <name>TrustFlags</name>
    <message>
        <source>[flagged: %1] %2</source>
        <translation>[フラグ: %1] %2</translation>
    </message>
    <message>
        <source>a is not a number: the references do not describe the target.</source>
        <translation>a が数ではありません: 標準試料で未知試料を表せません。</translation>
    </message>
    <message>
        <source>a = %1 lies outside [0, 1] by more than %2 σ (σ = %3): no mixture of the references gives it.</source>
        <translation>a = %1 は [0, 1] から %2 σ より外れています (σ = %3): 標準試料の混合ではこの値になりません。</translation>
    </message>
    <message>
        <source>a = %1 lies outside [0, 1] by more than %2: no mixture of the references gives it.</source>
        <translation>a = %1 は [0, 1] から %2 より外れています: 標準試料の混合ではこの値になりません。</translation>
    </message>
    <message>
        <source>The valence %1 lies outside the references&apos; valences %2 and %3 by more than %4 of their difference.</source>
        <translation>価数 %1 は標準試料の価数 %2 と %3 の範囲から、その差の %4 より外れています。</translation>
    </message>
    <message>
        <source>A T ratio is zero, negative or not finite (the one used: %1): a thickness ratio is positive.</source>
        <translation>T 比が 0、負、または有限ではありません (使用した値: %1): 厚さの比は正です。</translation>
    </message>
    <message>
        <source>The T ratios disagree: %1 to %2, more than %3 of their median %4 apart.</source>
        <translation>T 比が一致しません: %1 から %2 まで、中央値 %4 の %3 より離れています。</translation>
    </message>
    <message>
        <source>The fit is poor: R = %1 is above %2; the references do not describe the target.</source>
        <translation>フィットが不良です: R = %1 は %2 を超えています。標準試料で未知試料を表せません。</translation>
    </message>
    <message>
        <source>The fitted shift %1 eV lies at the end of its search (%2 ± %3 eV).</source>
        <translation>合わせたシフト %1 eV は探索範囲 (%2 ± %3 eV) の端にあります。</translation>
    </message>
    <message>
        <source>The fitted shift did not settle while the target&apos;s normalization followed it (last step %1 eV).</source>
        <translation>未知試料の規格化をシフトに合わせる間にシフトが収束しませんでした (最後の変化 %1 eV)。</translation>
    </message>
    <message>
        <source>The aligned edges still differ by %1 (root-mean-square of the normalized spectra, above %2): they do not have the same shape, and the shift is not a scale error.</source>
        <translation>合わせた吸収端はまだ %1 異なります (規格化スペクトルの二乗平均平方根、%2 を超える): 形が同じではなく、シフトは目盛りの誤差ではありません。</translation>
    </message>
    <message>
        <source>%1 %2: %3</source>
        <translation>%1 %2: %3</translation>
    </message>
</context>
<context>
    <name>UncertaintyTexts</name>
    <message>
        <source>a = %1 ± %2, Valence = %3 ± %4</source>
        <translation>標準1の比率 = %1 ± %2, 価数 = %3 ± %4</translation>
    </message>
    <message>
        <source>a = %1 ± %2, Valence = %3 ± %4, t/ts = %5 ± %6</source>
        <translation>標準1の比率 = %1 ± %2, 価数 = %3 ± %4, t/ts = %5 ± %6</translation>
    </message>
    <message>
        <source>Uncertainties from counting noise only (gain %1 counts per unit).</source>
        <translation>不確かさは計数雑音のみによるものです(ゲイン: 単位あたり %1 カウント)。</translation>
    </message>
    <message>
        <source>Energy shifts (eV): Ref File1 %1, Ref File2 %2, Target %3, Blank %4, images %5</source>
        <translation>エネルギーシフト (eV): 標準試料1 %1, 標準試料2 %2, 未知試料 %3, ブランク %4, 画像 %5</translation>
    </message>
    <message>
        <source>Align edges (normalized spectra): shift = %1 eV over %2 points</source>
        <translation>吸収端の位置合わせ(規格化スペクトル): シフト = %1 eV(%2 点)</translation>
    </message>
    <message>
        <source>Align edges (first derivatives): shift = %1 eV over %2 points</source>
        <translation>吸収端の位置合わせ(一次微分): シフト = %1 eV(%2 点)</translation>
    </message>
</context>
<context>
    <name>Registration</name>
    <message>
        <source>Registration: fewer than two rows with images take part; nothing was moved.</source>
        <translation>位置合わせ: 画像を持つ行が 2 行未満しか使われていないため、何も移動しませんでした。</translation>
    </message>
    <message>
        <source>Registration: the reference row %1 has no image or does not take part.</source>
        <translation>位置合わせ: 基準の行 %1 には画像がないか、使われていません。</translation>
    </message>
    <message>
        <source>Registration: the image of row %1 is %2 x %3 pixels, that of row %4 %5 x %6.</source>
        <translation>位置合わせ: 行 %1 の画像は %2 x %3 ピクセル、行 %4 の画像は %5 x %6 ピクセルです。</translation>
    </message>
    <message>
        <source>Registration: the image of row %1 has not a value for each of its pixels.</source>
        <translation>位置合わせ: 行 %1 の画像にはすべてのピクセルの値がありません。</translation>
    </message>
    <message>
        <source>Registration: a shift is given for row %1, which has no image or does not take part.</source>
        <translation>位置合わせ: ずれが与えられた行 %1 には画像がないか、使われていません。</translation>
    </message>
    <message>
        <source>The frames cannot be registered: not enough memory.</source>
        <translation>フレームを位置合わせできません: メモリが足りません。</translation>
    </message>
    <message>
        <source>Registration: with these shifts no pixel stays in view in every frame.</source>
        <translation>位置合わせ: このずれでは、すべてのフレームで視野内に残るピクセルがありません。</translation>
    </message>
    <message>
        <source>row %1: dx = %2, dy = %3</source>
        <translation>行 %1: dx = %2, dy = %3</translation>
    </message>
    <message>
        <source>Registration against row %1, shifts found (pixels): %2.</source>
        <translation>行 %1 を基準に位置合わせしました。求めたずれ (ピクセル): %2。</translation>
    </message>
    <message>
        <source>Registration against row %1, shifts given (pixels): %2.</source>
        <translation>行 %1 を基準に位置合わせしました。与えられたずれ (ピクセル): %2。</translation>
    </message>
    <message>
        <source>Registration: %1 of %2 pixels stay in view in every frame; the others are masked.</source>
        <translation>位置合わせ: %2 ピクセルのうち %1 ピクセルがすべてのフレームで視野内に残ります。残りはマスクされます。</translation>
    </message>
    <message>
        <source>The reference frame is not one of the frames.</source>
        <translation>基準のフレームがフレームの中にありません。</translation>
    </message>
    <message>
        <source>The frames to register differ in size.</source>
        <translation>位置合わせするフレームの大きさが異なります。</translation>
    </message>
    <message>
        <source>The region to register is smaller than %1 x %1 pixels.</source>
        <translation>位置合わせの領域が %1 x %1 ピクセルより小さいです。</translation>
    </message>
</context>
<context>
    <name>RegistrationDialog</name>
    <message>
        <source>Registration of the rows&apos; images</source>
        <translation>各行の画像の位置合わせ</translation>
    </message>
    <message>
        <source>Frames compared as</source>
        <translation>フレームの比較に使うもの</translation>
    </message>
    <message>
        <source>Interpolation</source>
        <translation>補間</translation>
    </message>
    <message>
        <source>Reference row</source>
        <translation>基準の行</translation>
    </message>
    <message>
        <source>Region (pixels)</source>
        <translation>領域 (ピクセル)</translation>
    </message>
    <message>
        <source>x0 y0 x1 y1; empty: the whole frame</source>
        <translation>x0 y0 x1 y1; 空欄: フレーム全体</translation>
    </message>
    <message>
        <source>Find shifts</source>
        <translation>ずれを求める</translation>
    </message>
    <message>
        <source>Check: magenta</source>
        <translation>確認: マゼンタ</translation>
    </message>
    <message>
        <source>green</source>
        <translation>緑</translation>
    </message>
    <message>
        <source>After registration</source>
        <translation>位置合わせ後</translation>
    </message>
    <message>
        <source>Blink</source>
        <translation>点滅</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>適用</translation>
    </message>
    <message>
        <source>No registration</source>
        <translation>位置合わせなし</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Gradient magnitude of the absorbance</source>
        <translation>吸光度の勾配の大きさ</translation>
    </message>
    <message>
        <source>High-pass of the absorbance</source>
        <translation>吸光度のハイパス</translation>
    </message>
    <message>
        <source>Absorbance</source>
        <translation>吸光度</translation>
    </message>
    <message>
        <source>Bilinear</source>
        <translation>双線形</translation>
    </message>
    <message>
        <source>Cubic</source>
        <translation>3 次</translation>
    </message>
    <message>
        <source>Away from the edge</source>
        <translation>吸収端から離れた行</translation>
    </message>
    <message>
        <source>Row %1</source>
        <translation>行 %1</translation>
    </message>
    <message>
        <source>Row %1 (%2 eV)</source>
        <translation>行 %1 (%2 eV)</translation>
    </message>
    <message>
        <source>Applied: every map registers the rows&apos; images first.</source>
        <translation>適用しました: どのマップも、まず各行の画像を位置合わせします。</translation>
    </message>
    <message>
        <source>No registration: the maps take the rows&apos; images as they are.</source>
        <translation>位置合わせなし: マップは各行の画像をそのまま使います。</translation>
    </message>
    <message>
        <source>Region: four whole numbers x0 y0 x1 y1 (pixels from 0), or nothing for the whole frame.</source>
        <translation>領域: 4 つの整数 x0 y0 x1 y1 (ピクセル、0 から)。フレーム全体なら空欄にしてください。</translation>
    </message>
    <message>
        <source>Region: at least %1 pixels on each side (x1 - x0 and y1 - y0).</source>
        <translation>領域: 各辺 (x1 - x0 と y1 - y0) は %1 ピクセル以上必要です。</translation>
    </message>
    <message>
        <source>Finding the shifts ...</source>
        <translation>ずれを求めています ...</translation>
    </message>
    <message>
        <source>Cancelled: the shifts are as they were.</source>
        <translation>取り消しました: ずれは元のままです。</translation>
    </message>
    <message>
        <source>axis</source>
        <translation>軸</translation>
    </message>
    <message>
        <source>Row</source>
        <translation>行</translation>
    </message>
    <message>
        <source>Energy (eV)</source>
        <translation>エネルギー (eV)</translation>
    </message>
    <message>
        <source>dx (pixels)</source>
        <translation>dx (ピクセル)</translation>
    </message>
    <message>
        <source>dy (pixels)</source>
        <translation>dy (ピクセル)</translation>
    </message>
    <message>
        <source>dx (%1)</source>
        <translation>dx (単位 %1)</translation>
    </message>
    <message>
        <source>dy (%1)</source>
        <translation>dy (単位 %1)</translation>
    </message>
    <message>
        <source>Not a number: &quot;%1&quot;.</source>
        <translation>数値ではありません: &quot;%1&quot;。</translation>
    </message>
    <message>
        <source>Shifts edited by hand: they are given now, and Apply registers with them.</source>
        <translation>ずれを手で編集しました: 与えたずれとして扱い、「適用」でこのずれで位置合わせします。</translation>
    </message>
</context>
</TS>
