<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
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
        <translation>   2次元マップ</translation>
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
        <source>MainWindow</source>
        <translation>4点法データ解析</translation>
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
        <translation type="unfinished"></translation>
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
        <translation>線型結合 vs 4点法</translation>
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
        <source>Histogram of a</source>
        <translation>価数分布</translation>
    </message>
    <message>
        <source>Histogram of t</source>
        <translation>相対厚さ分布</translation>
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
        <translation>2次元マップ</translation>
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
        <translation>プリエッジ後端(差分)[eV]</translation>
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
        <source>LCF</source>
        <translation>線型結合</translation>
    </message>
    <message>
        <source>Calc.</source>
        <translation>計算</translation>
    </message>
    <message>
        <source>Conds</source>
        <translation>条件表示</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>作成</translation>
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
        <source>V Point is not selected.</source>
        <translation>非等吸収点を選択して下さい。</translation>
    </message>
    <message>
        <source>V Point is not selected</source>
        <translation>非等吸収点を選択して下さい。</translation>
    </message>
    <message>
        <source>Ref File1 is not valid.</source>
        <translation>標準試料1が設定されていません。</translation>
    </message>
    <message>
        <source>Ref File2 is not valid.</source>
        <translation>標準試料2が設定されていません。</translation>
    </message>
    <message>
        <source>Target File1 is not valid.</source>
        <translation>解析対象ファイルが設定されていません。</translation>
    </message>
    <message>
        <source>Number of selected data sets %1 is not %2.</source>
        <translation>データセットが%1個選ばれています。%2個選択して下さい。</translation>
    </message>
    <message>
        <source>Energy Range is not selected, which should by selected by CB of TR.</source>
        <translation>線形結合計算を行うエネルギー範囲が選択されていません(「膜厚比計算」のチェックボックスで選択)。</translation>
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
        <translation>線型結合解析の結果 : %1 x 標準試料1 + %2 x 標準試料2 + %3 (定数)</translation>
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
        <source>More than one V Point is selected.</source>
        <translation>変化点が複数選択されています。</translation>
    </message>
    <message>
        <source>Over Write</source>
        <translation>上書き</translation>
    </message>
    <message>
        <source>The 2D data of %1 x %2 pixels are too large to map.</source>
        <translation>%1 x %2 画素の2次元データは大きすぎて計算できません。</translation>
    </message>
    <message>
        <source>The file %1 is already there.</source>
        <translation>ファイル %1 は既に存在します。</translation>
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
</context>
<context>
    <name>PopBase</name>
    <message>
        <source>Plot</source>
        <translation>グラフ</translation>
    </message>
</context>
</TS>
